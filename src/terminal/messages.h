// Every fixed text the program shows, in one place, held in Windows-1251.
// Each one goes to the console through writeMessage, which converts it.
#pragma once

#include "terminal/windows1251.h"

namespace terminal::msg {

// Said once on standard error when the system cannot convert the texts for the console.
// In English and ASCII, the one text that must be readable without any conversion.
inline constexpr Windows1251Text kNoTextConversion =
    "ideacrypt: iconv has no WINDOWS-1251; the Russian texts show \"?\" for each letter\n";

// Banner and main menu, one writeMessage each.
inline constexpr Windows1251Text kBanner[] = {
    "    _   ____    ____    ___        \n",
    "   | | |  _ \\  |  __|  / _ \\    Предупреждение!_____________________________\n",
    "   |/| |/| |/| |/|__  |/| |/|     | ограничение на ввод:                    | \n",
    "   |/| |/| |/| |/ __| |/|_|/|     |  - имя файла английскими буквами        | \n",
    "   |/| |/|_|/| |/|__  |/ _ /|     |  - не должно содержать пробелов         | \n",
    "   |_| |____/  |____| |_| |_|      ----------------------------------------- \n",
    "\n",
    " 1. Ключ\n",
    " 2. Зашифровать\n",
    " 3. Расшифровать\n",
    " 4. Выйти\n\n",
};
inline constexpr Windows1251Text kEnterItem = "Введите номер пункта: ";

// Job dialogue.
inline constexpr Windows1251Text kEnterInputName = "\nВведите имя входного файла: ";
inline constexpr Windows1251Text kEnterOutputName = "\nВведите имя выходного файла: ";
inline constexpr Windows1251Text kKeyLabel = "Ключ: ";
inline constexpr Windows1251Text kContinue = "\nПродолжить? y/n: ";

// Key menu.
inline constexpr Windows1251Text kKeyMenu[] = {
    "   1. Ввести самостоятельно ключ\n",
    "   2. Случайная генерация ключа\n",
    "   3. Загрузить ключ из файла\n",
    "   4. Выйти\nВведите номер пункта: ",
};
inline constexpr Windows1251Text kTypeKey = "--Введите ключ 16 символов\nКлюч: ";
inline constexpr Windows1251Text kTypedKey = "--Введеный вами ключ: \n";
inline constexpr Windows1251Text kSaveKeyName =
    "Введите имя файла(запись ключа в файл)\nИмя файла: ";
inline constexpr Windows1251Text kGeneratedKey = "--Сгенерированный ключ: \n";
inline constexpr Windows1251Text kGeneratedKeyLabel = "\nКлюч: ";
inline constexpr Windows1251Text kLoadKeyName =
    "Введите имя файла(загрузка ключа из файл)\nИмя файла: ";
inline constexpr Windows1251Text kLoadedKeyLabel = "\nКлюч: ";

// Key-file failures; the file name follows, then a line break.
inline constexpr Windows1251Text kKeyNotSaved = "Не удалось сохранить ключ в файл: ";
inline constexpr Windows1251Text kKeyNotLoaded = "Не удалось загрузить ключ из файла: ";
// The system gave no random bytes, so no key was generated.
inline constexpr Windows1251Text kNoRandomSource =
    "Не удалось получить случайные данные от системы, ключ не создан\n";

// File jobs.
inline constexpr Windows1251Text kRoundKeys = "\nРаундовые ключи\n";
inline constexpr Windows1251Text kRound = "Раунд ";
inline constexpr Windows1251Text kOutputExists = "Извините но такой выходной файл уже существует: ";
inline constexpr Windows1251Text kOverwrite = "Хотите его перезаписать? y/n: ";
inline constexpr Windows1251Text kDone = "Завершено\n";
// The unit after the sizes on the progress line of a long job ("  40%  410 / 1024 МиБ").
inline constexpr Windows1251Text kMebibytes = " МиБ";

// File-job failures; the file name follows, then a line break.
inline constexpr Windows1251Text kInputNotFound = "Входной файл не найден: ";
inline constexpr Windows1251Text kInputNotRead = "Не удалось прочитать входной файл: ";
inline constexpr Windows1251Text kOutputNotWritten = "Не удалось записать выходной файл: ";
// The output name is another user's link in a shared folder, which the job does not follow.
inline constexpr Windows1251Text kOutputForeignLink =
    "Не удалось записать выходной файл (чужая ссылка): ";
// A name longer than any the system can open; its first bytes follow, then "...".
inline constexpr Windows1251Text kNameTooLong = "Слишком длинное имя файла: ";
// The system gave the job no memory for its buffers; the output's name follows.
inline constexpr Windows1251Text kJobOutOfMemory = "Не хватило памяти для задания: ";

}  // namespace terminal::msg

namespace terminal::msg {

// The command line (ideacrypt COMMAND ...). Its usage, shown by --help, one writeMessage
// each.
inline constexpr Windows1251Text kUsage[] = {
    "Использование:\n",
    "  ideacrypt                                  диалог с меню\n",
    "  ideacrypt encrypt -k КЛЮЧ [-f] ВХОД ВЫХОД  зашифровать файл\n",
    "  ideacrypt decrypt -k КЛЮЧ [-f] ВХОД ВЫХОД  расшифровать файл\n",
    "  ideacrypt genkey [-f] КЛЮЧ                 записать в файл новый случайный ключ\n",
    "  ideacrypt -h | --help | --version\n",
    "\n",
    "  -k, --key КЛЮЧ  файл ключа (его первые 16 байт)\n",
    "  -f, --force     заменить существующий файл, в том числе входной\n",
    "  -               вместо ВХОД: стандартный ввод, вместо ВЫХОД: стандартный вывод\n",
    "  --              дальше только имена файлов\n",
    "\n",
    "Код возврата: 0 - готово, 1 - задание не выполнено, 2 - ошибка в командной строке.\n",
};
// --version: after the version line, the cipher kernel this processor runs ("avx2").
inline constexpr Windows1251Text kKernel = "Ядро шифра: ";

// What a command line's "-" stands for, where a report names a file.
inline constexpr Windows1251Text kStandardInput = "стандартный ввод";
inline constexpr Windows1251Text kStandardOutput = "стандартный вывод";

// Command-line failures, one line each; the file's name follows (and, where the system
// gave one, its reason). The jobs' and key files' own failures use the texts above, save
// those that name the step that failed: opening or reading an input or a key file.
inline constexpr Windows1251Text kInputNotOpened = "Не удалось открыть входной файл: ";
inline constexpr Windows1251Text kKeyFileNotOpened = "Не удалось открыть файл ключа: ";
inline constexpr Windows1251Text kKeyFileNotRead = "Не удалось прочитать файл ключа: ";
// A key file loaded from a file others could have written: the job goes on, and this line
// on standard error says so (as ssh does for a private key); the file's name follows.
inline constexpr Windows1251Text kKeyFileOthersMayWrite =
    "Предупреждение: файл ключа могут изменить другие пользователи: ";
inline constexpr Windows1251Text kKeyFileNotAFile =
    "Предупреждение: файл ключа - не обычный файл и не свой канал: ";
inline constexpr Windows1251Text kOutputExistsNoForce =
    "Выходной файл уже существует (заменить: -f): ";
inline constexpr Windows1251Text kSameFile = "Входной и выходной файл совпадают (заменить: -f): ";
// Standard output leads to the input file: with no temporary file between them, the
// job would read what it writes.
inline constexpr Windows1251Text kOutputIsInput = "Стандартный вывод ведет во входной файл: ";
inline constexpr Windows1251Text kOutputIsTerminal = "Данные не выводятся на терминал: ";
inline constexpr Windows1251Text kInterrupted = "Задание прервано: ";
inline constexpr Windows1251Text kKeyFileExists = "Файл ключа уже существует (заменить: -f): ";
inline constexpr Windows1251Text kNoRandomKey = "Нет источника случайных чисел для ключа: ";
// The reason a key file was not loaded when the system gave none.
inline constexpr Windows1251Text kKeyFileShort = "в файле меньше 16 байт";
// The program ends for want of memory outside a job (the system's reason follows), or on
// a failure it has no words for (its description follows).
inline constexpr Windows1251Text kOutOfMemory = "Не хватило памяти";
inline constexpr Windows1251Text kInternalError = "Внутренняя ошибка";

// Command-line usage errors; the argument in question follows, then the hint.
inline constexpr Windows1251Text kUnknownCommand = "Неизвестная команда: ";
inline constexpr Windows1251Text kUnknownOption = "Неизвестный параметр: ";
inline constexpr Windows1251Text kUnexpectedArgument = "Лишний аргумент: ";
inline constexpr Windows1251Text kMissingValue = "Не задано значение параметра: ";
inline constexpr Windows1251Text kRepeatedOption = "Параметр задан дважды: ";
inline constexpr Windows1251Text kOptionNotForCommand = "Параметр не для этой команды: ";
inline constexpr Windows1251Text kMissingKeyFile = "Не задан файл ключа: -k КЛЮЧ";
inline constexpr Windows1251Text kKeyIsStream = "Ключ хранится только в файле, не в потоке: ";
// "Имен файлов: 3, нужно: 2".
inline constexpr Windows1251Text kNamesGiven = "Имен файлов: ";
inline constexpr Windows1251Text kNamesNeeded = ", нужно: ";
inline constexpr Windows1251Text kHelpHint = " (справка: ideacrypt --help)";

}  // namespace terminal::msg

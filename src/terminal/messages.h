// Every fixed text the program shows, in one place. The dialogue's are Russian, held in
// Windows-1251, each shown through writeMessage, which converts it. The command line's are
// in English and Russian, each shown through inLanguage.
#pragma once

#include <span>

#include "terminal/language.h"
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

// Every text above that the dialogue writes, converted for the console once, when the
// first console of the run is set up (see terminal/console.h); a text missing here is
// still shown right, only converted anew each time.
inline constexpr std::span<const Windows1251Text> kDialogue[] = {
    kBanner,
    {&kEnterItem, 1},
    // Job dialogue.
    {&kEnterInputName, 1},
    {&kEnterOutputName, 1},
    {&kKeyLabel, 1},
    {&kContinue, 1},
    // Key menu.
    kKeyMenu,
    {&kTypeKey, 1},
    {&kTypedKey, 1},
    {&kSaveKeyName, 1},
    {&kGeneratedKey, 1},
    {&kGeneratedKeyLabel, 1},
    {&kLoadKeyName, 1},
    {&kLoadedKeyLabel, 1},
    {&kKeyNotSaved, 1},
    {&kKeyNotLoaded, 1},
    {&kNoRandomSource, 1},
    // File jobs.
    {&kRoundKeys, 1},
    {&kRound, 1},
    {&kOutputExists, 1},
    {&kOverwrite, 1},
    {&kDone, 1},
    {&kMebibytes, 1},
    {&kInputNotFound, 1},
    {&kInputNotRead, 1},
    {&kOutputNotWritten, 1},
    {&kOutputForeignLink, 1},
    {&kNameTooLong, 1},
    {&kJobOutOfMemory, 1},
};

}  // namespace terminal::msg

namespace terminal::msg::command_line {

// The command line's own texts, each in English and in Russian (see terminal/language.h).
// Where the command line says what the dialogue says, the Russian is the dialogue's text.

// Its usage, shown by --help, one line each.
inline constexpr Bilingual kUsage[] = {
    {"Usage:\n", "Использование:\n"},
    {"  ideacrypt                                   dialogue with a menu, in Russian\n",
     "  ideacrypt                                  диалог с меню\n"},
    {"  ideacrypt encrypt -k KEY [-f] INPUT OUTPUT  encrypt a file\n",
     "  ideacrypt encrypt -k КЛЮЧ [-f] ВХОД ВЫХОД  зашифровать файл\n"},
    {"  ideacrypt decrypt -k KEY [-f] INPUT OUTPUT  decrypt a file\n",
     "  ideacrypt decrypt -k КЛЮЧ [-f] ВХОД ВЫХОД  расшифровать файл\n"},
    {"  ideacrypt genkey [-f] KEY                   write a new random key to a file\n",
     "  ideacrypt genkey [-f] КЛЮЧ                 новый случайный ключ в файл\n"},
    {"  ideacrypt -h | --help | --version\n", "  ideacrypt -h | --help | --version\n"},
    {"\n", "\n"},
    {"  -k, --key KEY        the key file (its first 16 bytes), - for standard input\n",
     "  -k, --key КЛЮЧ       файл ключа (его первые 16 байт), - : стандартный ввод\n"},
    {"  -o, --output OUTPUT  OUTPUT as an option: INPUT is then the only name\n",
     "  -o, --output ВЫХОД   ВЫХОД параметром: тогда имя одно, ВХОД\n"},
    {"  -f, --force          replace an existing file, the input included\n",
     "  -f, --force          заменить существующий файл, в том числе входной\n"},
    {"  -                    as INPUT: standard input, as OUTPUT: standard output\n",
     "  -                    ВХОД: стандартный ввод, ВЫХОД: стандартный вывод\n"},
    {"  --                   only file names follow\n",
     "  --                   дальше только имена файлов\n"},
    {"\n", "\n"},
    {"Exit status: 0 done, 1 the job failed, 2 the command line was wrong.\n",
     "Код возврата: 0 - готово, 1 - задание не выполнено, 2 - ошибка в аргументах.\n"},
};
// --version: after the version line, the cipher kernel this processor runs ("avx2").
inline constexpr Bilingual kKernel = {"Cipher kernel: ", "Ядро шифра: "};

// What a command line's "-" stands for, where a report names a file.
inline constexpr Bilingual kStandardInput = {"standard input", "стандартный ввод"};
inline constexpr Bilingual kStandardOutput = {"standard output", "стандартный вывод"};

// Failures, one line each; the file's name follows (and, where the system gave one, its
// reason). Opening and reading an input or a key file are told apart, so that the line
// names the step that failed.
inline constexpr Bilingual kKeyNotSaved = {"Cannot save the key to the file: ", msg::kKeyNotSaved};
inline constexpr Bilingual kKeyFileNotOpened = {"Cannot open the key file: ",
                                                "Не удалось открыть файл ключа: "};
inline constexpr Bilingual kKeyFileNotRead = {"Cannot read the key file: ",
                                              "Не удалось прочитать файл ключа: "};
inline constexpr Bilingual kInputNotFound = {"Input file not found: ", msg::kInputNotFound};
inline constexpr Bilingual kInputNotOpened = {"Cannot open the input file: ",
                                              "Не удалось открыть входной файл: "};
inline constexpr Bilingual kInputNotRead = {"Cannot read the input file: ", msg::kInputNotRead};
inline constexpr Bilingual kOutputNotWritten = {"Cannot write the output file: ",
                                                msg::kOutputNotWritten};
inline constexpr Bilingual kOutputForeignLink = {
    "Cannot write the output file (another user's link): ", msg::kOutputForeignLink};
inline constexpr Bilingual kJobOutOfMemory = {"Not enough memory for the job: ",
                                              msg::kJobOutOfMemory};
inline constexpr Bilingual kOutputExistsNoForce = {"The output file exists (to replace it: -f): ",
                                                   "Выходной файл уже существует (заменить: -f): "};
inline constexpr Bilingual kSameFile = {
    "The input and the output are one file (to replace it: -f): ",
    "Входной и выходной файл совпадают (заменить: -f): "};
// Standard output leads to the input file: with no temporary file between them, the
// job would read what it writes.
inline constexpr Bilingual kOutputIsInput = {"Standard output leads into the input file: ",
                                             "Стандартный вывод ведет во входной файл: "};
inline constexpr Bilingual kOutputIsTerminal = {"Data is not written to a terminal: ",
                                                "Данные не выводятся на терминал: "};
inline constexpr Bilingual kInterrupted = {"The job was interrupted: ", "Задание прервано: "};
inline constexpr Bilingual kKeyFileExists = {"The key file exists (to replace it: -f): ",
                                             "Файл ключа уже существует (заменить: -f): "};
inline constexpr Bilingual kNoRandomKey = {"No source of random numbers for the key: ",
                                           "Нет источника случайных чисел для ключа: "};
// The reason a key file was not loaded when the system gave none.
inline constexpr Bilingual kKeyFileShort = {"the file holds fewer than 16 bytes",
                                            "в файле меньше 16 байт"};
// The program ends for want of memory outside a job (the system's reason follows), or on
// a failure it has no words for (its description follows).
inline constexpr Bilingual kOutOfMemory = {"Out of memory", "Не хватило памяти"};
inline constexpr Bilingual kInternalError = {"Internal error", "Внутренняя ошибка"};

// Warnings: the job goes on. A key file that others could have written (as ssh warns of
// a private key); the file's name follows.
inline constexpr Bilingual kKeyFileOthersMayWrite = {
    "Warning: other users may change the key file: ",
    "Предупреждение: файл ключа могут изменить другие пользователи: "};
inline constexpr Bilingual kKeyFileNotAFile = {
    "Warning: the key file is neither a regular file nor a pipe of your own: ",
    "Предупреждение: файл ключа - не обычный файл и не свой канал: "};
// The file's name follows, then its size in parentheses.
inline constexpr Bilingual kKeyFileLong = {
    "The key file is longer than 16 bytes, its first 16 are the key: ",
    "Файл ключа длиннее 16 байт, ключ - его первые 16: "};
inline constexpr Bilingual kNotWholeBlocks = {
    "The input is not a whole number of 8-byte blocks, so not encrypted by this program: ",
    "Длина входного файла не кратна 8 байтам, он зашифрован не этой программой: "};
// After a size: "(20 bytes)".
inline constexpr Bilingual kBytes = {" bytes", " байт"};
// "-" as the input while standard input is the terminal; nothing follows.
#ifdef _WIN32
inline constexpr Bilingual kReadingTerminal = {
    "Standard input is the terminal: reading until the end of input (Ctrl-Z, Enter)",
    "Стандартный ввод - терминал: чтение до конца ввода (Ctrl-Z, Enter)"};
#else
inline constexpr Bilingual kReadingTerminal = {
    "Standard input is the terminal: reading until the end of input (Ctrl-D)",
    "Стандартный ввод - терминал: чтение до конца ввода (Ctrl-D)"};
#endif

// The unit after the sizes on the progress line of a long job ("  40%  410 / 1024 MiB").
inline constexpr Bilingual kMebibytes = {" MiB", msg::kMebibytes};
// After the sizes, the rate and the time left ("  210 MiB/s  6 s", "  1 min 5 s").
inline constexpr Bilingual kMebibytesPerSecond = {" MiB/s", " МиБ/с"};
inline constexpr Bilingual kSeconds = {" s", " с"};
inline constexpr Bilingual kMinutes = {" min", " мин"};
inline constexpr Bilingual kHours = {" h", " ч"};

// Usage errors; the argument in question follows, then the hint.
inline constexpr Bilingual kUnknownCommand = {"Unknown command: ", "Неизвестная команда: "};
inline constexpr Bilingual kUnknownOption = {"Unknown option: ", "Неизвестный параметр: "};
inline constexpr Bilingual kAmbiguousOption = {"Ambiguous option: ", "Неоднозначный параметр: "};
inline constexpr Bilingual kOptionTakesNoValue = {"The option takes no value: ",
                                                  "Параметр не принимает значения: "};
inline constexpr Bilingual kUnexpectedArgument = {"Unexpected argument: ", "Лишний аргумент: "};
inline constexpr Bilingual kMissingValue = {"The option needs a value: ",
                                            "Не задано значение параметра: "};
inline constexpr Bilingual kRepeatedOption = {"The option is given twice: ",
                                              "Параметр задан дважды: "};
inline constexpr Bilingual kOptionNotForCommand = {"The option is not for this command: ",
                                                   "Параметр не для этой команды: "};
inline constexpr Bilingual kMissingKeyFile = {"No key file given: -k KEY",
                                              "Не задан файл ключа: -k КЛЮЧ"};
inline constexpr Bilingual kKeyIsStream = {"A key is kept only in a file, not in a stream: ",
                                           "Ключ хранится только в файле, не в потоке: "};
// "-k -" and "-" as the input; nothing follows.
inline constexpr Bilingual kKeyAndInputFromStandardInput = {
    "Standard input cannot give both the key (-k -) and the input (-)",
    "Стандартный ввод не может дать и ключ (-k -), и входные данные (-)"};
// "File names: 3, needed: 2".
inline constexpr Bilingual kNamesGiven = {"File names: ", "Имен файлов: "};
inline constexpr Bilingual kNamesNeeded = {", needed: ", ", нужно: "};
// -o named the output, and a second name follows the input.
inline constexpr Bilingual kOutputNamedTwice = {
    "The output is named by -o already, a name too many: ",
    "Выходной файл уже задан параметром -o, лишнее имя: "};
inline constexpr Bilingual kHelpHint = {" (usage: ideacrypt --help)",
                                        " (справка: ideacrypt --help)"};

}  // namespace terminal::msg::command_line

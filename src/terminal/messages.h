// The dialogue's fixed texts, in one place: Russian, held in Windows-1251, each shown
// through writeMessage, which converts it. The command line's are in
// command_line_texts.h.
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
// The output's name leads through a link, or to a pipe or device, in a shared folder, which
// the job neither follows nor writes: whoever made it, a neighbour may have put it there.
inline constexpr Windows1251Text kOutputForeignLink =
    "Не удалось записать выходной файл (ссылка или канал в общей папке): ";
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

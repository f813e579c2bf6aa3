// The command line's fixed texts, in one place: each in English and in Russian, shown
// through inLanguage (see terminal/language.h). Where the command line says what the
// dialogue says, the Russian is the dialogue's text (messages.h).
#pragma once

#include "terminal/language.h"
#include "terminal/messages.h"

namespace terminal::msg::command_line {

// Its usage, shown by --help, one line each.
inline constexpr Bilingual kUsage[] = {
    {"Usage:\n", "Использование:\n"},
    {"  ideacrypt                                       a menu dialogue, in Russian\n",
     "  ideacrypt                                      диалог с меню\n"},
    {"  ideacrypt encrypt -k KEY [-f] [INPUT [OUTPUT]]  encrypt a file\n",
     "  ideacrypt encrypt -k КЛЮЧ [-f] [ВХОД [ВЫХОД]]  зашифровать файл\n"},
    {"  ideacrypt decrypt -k KEY [-f] [INPUT [OUTPUT]]  decrypt a file\n",
     "  ideacrypt decrypt -k КЛЮЧ [-f] [ВХОД [ВЫХОД]]  расшифровать файл\n"},
    {"  ideacrypt genkey [-f] KEY                       a new random key in a file\n",
     "  ideacrypt genkey [-f] КЛЮЧ                     новый случайный ключ в файл\n"},
    {"  ideacrypt -h | --help | --version\n", "  ideacrypt -h | --help | --version\n"},
    {"\n", "\n"},
    {"  -k, --key KEY        the key file, exactly its 16 bytes; - for standard input\n",
     "  -k, --key КЛЮЧ       файл ключа, ровно 16 байт; - : стандартный ввод\n"},
    {"  -o, --output OUTPUT  OUTPUT as an option: INPUT is then the only name\n",
     "  -o, --output ВЫХОД   ВЫХОД параметром: тогда имя одно, ВХОД\n"},
    {"  -f, --force          replace an existing file, the input included\n",
     "  -f, --force          заменить существующий файл, в том числе входной\n"},
    {"  -                    as INPUT: standard input, as OUTPUT: standard output\n",
     "  -                    ВХОД: стандартный ввод, ВЫХОД: стандартный вывод\n"},
    {"  --                   only file names follow\n",
     "  --                   дальше только имена файлов\n"},
    {"Without OUTPUT the data goes to standard output (to a terminal only with -o -),\n",
     "Без ВЫХОДА данные идут в стандартный вывод (на терминал только с -o -),\n"},
    {"without INPUT too it comes from standard input.\n",
     "без ВХОДА они берутся из стандартного ввода.\n"},
    // What the user must know at the point of use: what the cipher's mode shows of a file,
    // and that nothing tells a wrong key.
    {"Each 8-byte block is encrypted alone (ECB): equal blocks stay equal, which shows\n",
     "Каждый блок из 8 байт шифруется отдельно (ECB): равные блоки остаются равными,\n"},
    {"patterns of the file. A wrong key is not detected: it decrypts to garbage.\n",
     "что выдает узор файла. Неверный ключ не обнаруживается: выходит мусор.\n"},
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
    "Cannot write the output file (a link or pipe in a shared folder): ", msg::kOutputForeignLink};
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
// Unless asked for by name ("-o -"): the data would only garble the terminal.
inline constexpr Bilingual kOutputIsTerminal = {
    "Data is not written to a terminal (to write it there: -o -): ",
    "Данные не выводятся на терминал (вывести их туда: -o -): "};
inline constexpr Bilingual kInterrupted = {"The job was interrupted: ", "Задание прервано: "};
inline constexpr Bilingual kKeyFileExists = {"The key file exists (to replace it: -f): ",
                                             "Файл ключа уже существует (заменить: -f): "};
inline constexpr Bilingual kNoRandomKey = {"No source of random numbers for the key: ",
                                           "Нет источника случайных чисел для ключа: "};
// Decrypting an input whose length no encryption of this program has; its name follows,
// then its length.
inline constexpr Bilingual kNotWholeBlocks = {
    "Cannot decrypt: the input is not a whole number of 8-byte blocks (not encrypted by "
    "this program): ",
    "Расшифровка невозможна: длина входного файла не кратна 8 байтам (он зашифрован не этой "
    "программой): "};
// The reason a key file was not loaded when the system gave none.
inline constexpr Bilingual kKeyFileShort = {"the file holds fewer than 16 bytes",
                                            "в файле меньше 16 байт"};
// A key file longer than a key; the name follows, then its size, or "more than 16 bytes"
// for a pipe whose end was not read.
inline constexpr Bilingual kKeyFileNotSixteenBytes = {"The key file is not 16 bytes long: ",
                                                      "Длина файла ключа - не 16 байт: "};
inline constexpr Bilingual kMoreThanSixteenBytes = {"more than 16 bytes", "больше 16 байт"};
// A key file of 32 hexadecimal digits (and a line end); the name follows, then how to turn
// it into the 16 bytes.
inline constexpr Bilingual kKeyFileHexadecimal = {
    "The key file holds the key as 32 hexadecimal digits, not as its 16 bytes: ",
    "Файл ключа содержит ключ в виде 32 шестнадцатеричных цифр, а не его 16 байт: "};
#ifdef _WIN32
inline constexpr Bilingual kHexadecimalConversion = {
    "to convert it: certutil -decodehex HEXFILE KEYFILE",
    "преобразовать: certutil -decodehex ФАЙЛ_HEX ФАЙЛ_КЛЮЧА"};
#else
inline constexpr Bilingual kHexadecimalConversion = {
    "to convert it: xxd -r -p HEXFILE KEYFILE", "преобразовать: xxd -r -p ФАЙЛ_HEX ФАЙЛ_КЛЮЧА"};
#endif
// "-k -" while standard input is the terminal; nothing follows.
inline constexpr Bilingual kKeyFromTerminal = {
    "A key is not typed at the terminal: name a key file (-k FILE; genkey makes one)",
    "Ключ не вводится с терминала: укажите файл ключа (-k ФАЙЛ; его создает genkey)"};
// The program ends for want of memory outside a job (the system's reason follows), or on
// a failure it has no words for (its description follows).
inline constexpr Bilingual kOutOfMemory = {"Out of memory", "Не хватило памяти"};
inline constexpr Bilingual kInternalError = {"Internal error", "Внутренняя ошибка"};

// Warnings: the job goes on. A key file that others could have written (as ssh warns of
// a private key); the file's name follows.
inline constexpr Bilingual kKeyFileOthersMayWrite = {
    "Warning: other users may change the key file: ",
    "Предупреждение: файл ключа могут изменить другие пользователи: "};
// What a job killed before it was done had left at the output's name (its hidden folder
// with the partial file) was removed; the output's name follows.
inline constexpr Bilingual kLeftoverRemoved = {
    "Removed the partial file a stopped job had left for: ",
    "Удалён неполный файл, оставленный прерванным заданием для: "};
inline constexpr Bilingual kKeyFilePlacedByOthers = {
    "Warning: other users may rename files where the key file is, and so choose it: ",
    "Предупреждение: там, где лежит файл ключа, другие пользователи могут переименовывать "
    "файлы и так подменить его: "};
inline constexpr Bilingual kKeyFileNotAFile = {
    "Warning: the key file is neither a regular file nor a pipe of your own: ",
    "Предупреждение: файл ключа - не обычный файл и не свой канал: "};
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
// "File names: 2, needed: 1" (genkey), "File names: 3, at most: 2" (a file command).
inline constexpr Bilingual kNamesGiven = {"File names: ", "Имен файлов: "};
inline constexpr Bilingual kNamesNeeded = {", needed: ", ", нужно: "};
inline constexpr Bilingual kNamesAtMost = {", at most: ", ", не больше: "};
// -o named the output, and a second name follows the input.
inline constexpr Bilingual kOutputNamedTwice = {
    "The output is named by -o already, a name too many: ",
    "Выходной файл уже задан параметром -o, лишнее имя: "};
inline constexpr Bilingual kHelpHint = {" (usage: ideacrypt --help)",
                                        " (справка: ideacrypt --help)"};

}  // namespace terminal::msg::command_line

// The one line for each way a job can fail, for each usage error and for each warning, in
// both languages: the file or word at fault, the system's reason where it gave one. Texts
// come out in UTF-8 (no locale is set here, and the program's fallback is UTF-8), and the
// system's reasons in the C library's English (this process never sets LC_MESSAGES).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <tuple>

#include "cli/report.h"

namespace {

using terminal::Language;

struct JobCase {
    bool fromStandardInput;
    bool toStandardOutput;
    jobs::JobResult result;
    std::string english;
    std::string russian;
};

TEST(Report, EachJobFailureIsOneLineNamingTheFileAndTheReason) {
    using jobs::Outcome;
    using platform::OutputStep;
    const std::vector<JobCase> cases = {
        {false,
         false,
         {Outcome::inputMissing, ENOENT},
         "ideacrypt: Input file not found: in.bin (No such file or directory)\n",
         "ideacrypt: Входной файл не найден: in.bin (No such file or directory)\n"},
        {false,
         false,
         {Outcome::inputMissing, EISDIR},
         "ideacrypt: Cannot open the input file: in.bin (Is a directory)\n",
         "ideacrypt: Не удалось открыть входной файл: in.bin (Is a directory)\n"},
        {false,
         false,
         {Outcome::inputMissing, ENAMETOOLONG},
         "ideacrypt: Cannot open the input file: in.bin (File name too long)\n",
         "ideacrypt: Не удалось открыть входной файл: in.bin (File name too long)\n"},
        {false,
         false,
         {Outcome::inputNotOpened, EACCES},
         "ideacrypt: Cannot open the input file: in.bin (Permission denied)\n",
         "ideacrypt: Не удалось открыть входной файл: in.bin (Permission denied)\n"},
        {false,
         false,
         {Outcome::inputUnreadable, EACCES},
         "ideacrypt: Cannot read the input file: in.bin (Permission denied)\n",
         "ideacrypt: Не удалось прочитать входной файл: in.bin (Permission denied)\n"},
        {true,
         false,
         {Outcome::inputUnreadable, EIO},
         "ideacrypt: Cannot read the input file: standard input (Input/output error)\n",
         "ideacrypt: Не удалось прочитать входной файл: стандартный ввод (Input/output error)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, ENOSPC, OutputStep::write},
         "ideacrypt: Cannot write the output file: out.idea (No space left on device)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (No space left on device)\n"},
        {false,
         true,
         {Outcome::outputNotWritten, EPIPE, OutputStep::write},
         "ideacrypt: Cannot write the output file: standard output (Broken pipe)\n",
         "ideacrypt: Не удалось записать выходной файл: стандартный вывод (Broken pipe)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, ELOOP, OutputStep::foreign},
         "ideacrypt: Cannot write the output file (a link or pipe in a shared folder): out.idea (Too many "
         "levels of symbolic links)\n",
         "ideacrypt: Не удалось записать выходной файл (ссылка или канал в общей папке): out.idea (Too many levels "
         "of symbolic links)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, 0, OutputStep::replace},
         "ideacrypt: Cannot write the output file: out.idea\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea\n"},
        {false,
         false,
         {Outcome::outputNotWritten, EISDIR, OutputStep::find},
         "ideacrypt: Cannot write the output file: out.idea (Is a directory)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (Is a directory)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, EACCES, OutputStep::open},
         "ideacrypt: Cannot write the output file: out.idea (Permission denied)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (Permission denied)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, EIO, OutputStep::flush},
         "ideacrypt: Cannot write the output file: out.idea (Input/output error)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (Input/output error)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, EPERM, OutputStep::carryOver},
         "ideacrypt: Cannot write the output file: out.idea (Operation not permitted)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (Operation not permitted)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, EEXIST, OutputStep::changed},
         "ideacrypt: Cannot write the output file: out.idea (File exists)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (File exists)\n"},
        {false,
         false,
         {Outcome::declined, 0},
         "ideacrypt: The output file exists (to replace it: -f): out.idea\n",
         "ideacrypt: Выходной файл уже существует (заменить: -f): out.idea\n"},
        {false,
         false,
         {Outcome::interrupted, 0},
         "ideacrypt: The job was interrupted: out.idea\n",
         "ideacrypt: Задание прервано: out.idea\n"},
        {false,
         false,
         {Outcome::outOfMemory, ENOMEM},
         "ideacrypt: Not enough memory for the job: out.idea (Cannot allocate memory)\n",
         "ideacrypt: Не хватило памяти для задания: out.idea (Cannot allocate memory)\n"},
        {false, false, {Outcome::done, 0}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        jobs::FileJob job{"in.bin", "out.idea", {}};
        job.inputIsStandardInput = c.fromStandardInput;
        job.outputIsStandardOutput = c.toStandardOutput;
        EXPECT_EQ(cli::jobFailureLine(Language::english, job, c.result), c.english);
        EXPECT_EQ(cli::jobFailureLine(Language::russian, job, c.result), c.russian);
    }
}

TEST(Report, TheProgramEndingOutsideAJobSaysWhy) {
    EXPECT_EQ(cli::programFailureLine(Language::english, cli::ProgramFailure::outOfMemory),
              "ideacrypt: Out of memory (Cannot allocate memory)\n");
    EXPECT_EQ(cli::programFailureLine(Language::russian, cli::ProgramFailure::outOfMemory),
              "ideacrypt: Не хватило памяти (Cannot allocate memory)\n");
    // What an exception says is shown like a name: no control bytes reach the terminal.
    EXPECT_EQ(cli::programFailureLine(Language::english, cli::ProgramFailure::internalError,
                                      "bad\x1b[2J thing"),
              "ideacrypt: Internal error (bad?[2J thing)\n");
    EXPECT_EQ(cli::programFailureLine(Language::russian, cli::ProgramFailure::internalError,
                                      "bad\x1b[2J thing"),
              "ideacrypt: Внутренняя ошибка (bad?[2J thing)\n");
}

keys::KeyFileLoad tooLong(std::uint64_t size, bool sizeKnown, bool hexadecimal) {
    keys::KeyFileLoad load{keys::KeyLoadFailure::tooLong, 0};
    load.size = size;
    load.sizeKnown = sizeKnown;
    load.hexadecimal = hexadecimal;
    return load;
}

TEST(Report, AKeyFileThatCannotBeLoadedNamesTheStepThatFailed) {
    using keys::KeyLoadFailure;
    // The load, then its line in English and in Russian.
    const std::vector<std::tuple<keys::KeyFileLoad, std::string, std::string>> cases = {
        {{KeyLoadFailure::notOpened, ENOENT},
         "ideacrypt: Cannot open the key file: k?.key? (No such file or directory)\n",
         "ideacrypt: Не удалось открыть файл ключа: k?.key? (No such file or directory)\n"},
        {{KeyLoadFailure::notRead, EIO},
         "ideacrypt: Cannot read the key file: k?.key? (Input/output error)\n",
         "ideacrypt: Не удалось прочитать файл ключа: k?.key? (Input/output error)\n"},
        {{KeyLoadFailure::tooShort, 0},
         "ideacrypt: Cannot read the key file: k?.key? (the file holds fewer than 16 bytes)\n",
         "ideacrypt: Не удалось прочитать файл ключа: k?.key? (в файле меньше 16 байт)\n"},
        {tooLong(20, true, false),
         "ideacrypt: The key file is not 16 bytes long: k?.key? (20 bytes)\n",
         "ideacrypt: Длина файла ключа - не 16 байт: k?.key? (20 байт)\n"},
        // A pipe or a device that went on past what was read of it.
        {tooLong(35, false, false),
         "ideacrypt: The key file is not 16 bytes long: k?.key? (more than 16 bytes)\n",
         "ideacrypt: Длина файла ключа - не 16 байт: k?.key? (больше 16 байт)\n"},
        {tooLong(33, true, true),
         "ideacrypt: The key file holds the key as 32 hexadecimal digits, not as its 16 bytes: "
         "k?.key? (to convert it: xxd -r -p HEXFILE KEYFILE)\n",
         "ideacrypt: Файл ключа содержит ключ в виде 32 шестнадцатеричных цифр, а не его 16 "
         "байт: k?.key? (преобразовать: xxd -r -p ФАЙЛ_HEX ФАЙЛ_КЛЮЧА)\n"},
        {{KeyLoadFailure::none, 0}, "", ""},
    };
    for (const auto& [load, english, russian] : cases) {
        SCOPED_TRACE(english);
        EXPECT_EQ(cli::keyFileFailureLine(Language::english, "k\x1b.key\n", load), english);
        EXPECT_EQ(cli::keyFileFailureLine(Language::russian, "k\x1b.key\n", load), russian);
    }
}

TEST(Report, EachUsageErrorNamesTheWordAndWhereToReadTheUsage) {
    using cli::UsageProblem;
    // The error, then its line in English and in Russian.
    const std::vector<std::tuple<cli::UsageError, std::string, std::string>> cases = {
        {{UsageProblem::unknownCommand, "shred"},
         "ideacrypt: Unknown command: shred (usage: ideacrypt --help)\n",
         "ideacrypt: Неизвестная команда: shred (справка: ideacrypt --help)\n"},
        {{UsageProblem::unknownOption, "-x"},
         "ideacrypt: Unknown option: -x (usage: ideacrypt --help)\n",
         "ideacrypt: Неизвестный параметр: -x (справка: ideacrypt --help)\n"},
        {{UsageProblem::missingValue, "-k"},
         "ideacrypt: The option needs a value: -k (usage: ideacrypt --help)\n",
         "ideacrypt: Не задано значение параметра: -k (справка: ideacrypt --help)\n"},
        {{UsageProblem::missingKeyFile},
         "ideacrypt: No key file given: -k KEY (usage: ideacrypt --help)\n",
         "ideacrypt: Не задан файл ключа: -k КЛЮЧ (справка: ideacrypt --help)\n"},
        {{UsageProblem::wrongNameCount, "", 2, 1},
         "ideacrypt: File names: 2, needed: 1 (usage: ideacrypt --help)\n",
         "ideacrypt: Имен файлов: 2, нужно: 1 (справка: ideacrypt --help)\n"},
        {{UsageProblem::tooManyNames, "", 3, 2},
         "ideacrypt: File names: 3, at most: 2 (usage: ideacrypt --help)\n",
         "ideacrypt: Имен файлов: 3, не больше: 2 (справка: ideacrypt --help)\n"},
    };
    for (const auto& [error, english, russian] : cases) {
        EXPECT_EQ(cli::usageLine(Language::english, error), english);
        EXPECT_EQ(cli::usageLine(Language::russian, error), russian);
    }
}

TEST(Report, EachWarningIsOneLineNamingTheFile) {
    using platform::FileExposure;
    jobs::FileJob fromFile{"in\x1b.bin", "out.idea", {}};
    jobs::FileJob fromStandardInput{"-", "out.idea", {}};
    fromStandardInput.inputIsStandardInput = true;
    const std::vector<std::pair<std::string, std::string>> lines = {
        {cli::notWholeBlocksLine(Language::english, fromFile, 20005),
         "ideacrypt: Cannot decrypt: the input is not a whole number of 8-byte blocks (not "
         "encrypted by this program): in?.bin (20005 bytes)\n"},
        {cli::notWholeBlocksLine(Language::russian, fromStandardInput, 1),
         "ideacrypt: Расшифровка невозможна: длина входного файла не кратна 8 байтам (он "
         "зашифрован не этой программой): стандартный ввод (1 байт)\n"},
        {cli::readingTerminalLine(Language::english),
         "ideacrypt: Standard input is the terminal: reading until the end of input (Ctrl-D)\n"},
        {cli::keyFileWarningLine(Language::english, "team.key", FileExposure::othersMayWrite),
         "ideacrypt: Warning: other users may change the key file: team.key\n"},
        {cli::keyFileWarningLine(Language::russian, "team.key", FileExposure::othersMayWrite),
         "ideacrypt: Предупреждение: файл ключа могут изменить другие пользователи: team.key\n"},
        {cli::keyFileWarningLine(Language::english, "/dev/zero", FileExposure::notAFile),
         "ideacrypt: Warning: the key file is neither a regular file nor a pipe of your own: "
         "/dev/zero\n"},
        {cli::keyFileWarningLine(Language::russian, "/dev/zero", FileExposure::notAFile),
         "ideacrypt: Предупреждение: файл ключа - не обычный файл и не свой канал: /dev/zero\n"},
        {cli::keyFileWarningLine(Language::english, "team/k.key", FileExposure::placedByOthers),
         "ideacrypt: Warning: other users may rename files where the key file is, and so choose "
         "it: team/k.key\n"},
        {cli::keyFileWarningLine(Language::russian, "team/k.key", FileExposure::placedByOthers),
         "ideacrypt: Предупреждение: там, где лежит файл ключа, другие пользователи могут "
         "переименовывать файлы и так подменить его: team/k.key\n"},
        {cli::keyFileWarningLine(Language::english, "k.key", FileExposure::privateToUser), ""},
        {cli::keyFileWarningLine(Language::russian, "k.key", FileExposure::privateToUser), ""},
        {cli::readingTerminalLine(Language::russian),
         "ideacrypt: Стандартный ввод - терминал: чтение до конца ввода (Ctrl-D)\n"},
    };
    for (const auto& [line, expected] : lines) {
        EXPECT_EQ(line, expected);
    }
}

// The reporter says each event as its one line on the error stream it was given, in its
// language, or nothing where there is nothing to say; the lines it does not share with the
// functions above are spelled out here.
TEST(Report, EachEventIsItsOneLineOnTheErrorStream) {
    const jobs::FileJob job{"in.bin", "out.idea", {}};
    const keys::KeyFileLoad notOpened{keys::KeyLoadFailure::notOpened, ENOENT};
    struct Case {
        std::function<void(cli::Report&)> event;
        std::string english;
        std::string russian;
    };
    const std::vector<Case> cases = {
        {[](cli::Report& report) { report.outputIsTerminal(); },
         "ideacrypt: Data is not written to a terminal (to write it there: -o -): standard "
         "output\n",
         "ideacrypt: Данные не выводятся на терминал (вывести их туда: -o -): стандартный "
         "вывод\n"},
        {[](cli::Report& report) { report.standardOutputNotWritten(); },
         "ideacrypt: Cannot write the output file: standard output\n",
         "ideacrypt: Не удалось записать выходной файл: стандартный вывод\n"},
        {[](cli::Report& report) { report.keyFileExists("k\x1b.key"); },
         "ideacrypt: The key file exists (to replace it: -f): k?.key\n",
         "ideacrypt: Файл ключа уже существует (заменить: -f): k?.key\n"},
        {[](cli::Report& report) { report.noRandomKey("k.key"); },
         "ideacrypt: No source of random numbers for the key: k.key\n",
         "ideacrypt: Нет источника случайных чисел для ключа: k.key\n"},
        {[](cli::Report& report) { report.keyNotSaved("k\x1b.key"); },
         "ideacrypt: Cannot save the key to the file: k?.key\n",
         "ideacrypt: Не удалось сохранить ключ в файл: k?.key\n"},
        {[](cli::Report& report) { report.programFailed(cli::ProgramFailure::outOfMemory); },
         "ideacrypt: Out of memory (Cannot allocate memory)\n",
         "ideacrypt: Не хватило памяти (Cannot allocate memory)\n"},
        {[](cli::Report& report) {
             report.usageError({cli::UsageProblem::unknownCommand, "shred"});
         },
         "ideacrypt: Unknown command: shred (usage: ideacrypt --help)\n",
         "ideacrypt: Неизвестная команда: shred (справка: ideacrypt --help)\n"},
        {[&](cli::Report& report) { report.keyFileFailed("k.key", notOpened); },
         "ideacrypt: Cannot open the key file: k.key (No such file or directory)\n",
         "ideacrypt: Не удалось открыть файл ключа: k.key (No such file or directory)\n"},
        {[&](cli::Report& report) {
             report.jobFailed(job, {jobs::Outcome::interrupted, 0});
         },
         "ideacrypt: The job was interrupted: out.idea\n",
         "ideacrypt: Задание прервано: out.idea\n"},
        {[&](cli::Report& report) { report.jobFailed(job, {}); }, "", ""},
        {[](cli::Report& report) { report.keyFromTerminal(); },
         "ideacrypt: A key is not typed at the terminal: name a key file (-k FILE; genkey makes "
         "one)\n",
         "ideacrypt: Ключ не вводится с терминала: укажите файл ключа (-k ФАЙЛ; его создает "
         "genkey)\n"},
        {[](cli::Report& report) {
             report.keyFileExposed("k.key", platform::FileExposure::othersMayWrite);
         },
         "ideacrypt: Warning: other users may change the key file: k.key\n",
         "ideacrypt: Предупреждение: файл ключа могут изменить другие пользователи: k.key\n"},
        {[](cli::Report& report) {
             report.keyFileExposed("k.key", platform::FileExposure::privateToUser);
         },
         "", ""},
        {[&](cli::Report& report) {
             jobs::JobResult refused{jobs::Outcome::notWholeBlocks, 0};
             refused.inputLength = 9;
             report.jobFailed(job, refused);
         },
         "ideacrypt: Cannot decrypt: the input is not a whole number of 8-byte blocks (not "
         "encrypted by this program): in.bin (9 bytes)\n",
         "ideacrypt: Расшифровка невозможна: длина входного файла не кратна 8 байтам (он "
         "зашифрован не этой программой): in.bin (9 байт)\n"},
        {[](cli::Report& report) { report.readingTerminal(); },
         "ideacrypt: Standard input is the terminal: reading until the end of input (Ctrl-D)\n",
         "ideacrypt: Стандартный ввод - терминал: чтение до конца ввода (Ctrl-D)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        for (const auto& [language, expected] :
             {std::pair{Language::english, c.english}, std::pair{Language::russian, c.russian}}) {
            std::ostringstream errors;
            cli::Report report(language, errors);
            c.event(report);
            EXPECT_EQ(errors.str(), expected);
        }
    }
}

}  // namespace

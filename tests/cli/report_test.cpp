// The one line for each way a job can fail, for each usage error and for each warning, in
// both languages: the file or word at fault, the system's reason where it gave one. Texts
// come out in UTF-8 (no locale is set here, and the program's fallback is UTF-8), and the
// system's reasons in the C library's English (this process never sets LC_MESSAGES).
#include <gtest/gtest.h>

#include <cerrno>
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
    using jobs::OutputFailure;
    const std::vector<JobCase> cases = {
        {false,
         false,
         {Outcome::inputMissing, OutputFailure::none, ENOENT},
         "ideacrypt: Input file not found: in.bin (No such file or directory)\n",
         "ideacrypt: Входной файл не найден: in.bin (No such file or directory)\n"},
        {false,
         false,
         {Outcome::inputUnreadable, OutputFailure::none, EACCES},
         "ideacrypt: Cannot read the input file: in.bin (Permission denied)\n",
         "ideacrypt: Не удалось прочитать входной файл: in.bin (Permission denied)\n"},
        {true,
         false,
         {Outcome::inputUnreadable, OutputFailure::none, EIO},
         "ideacrypt: Cannot read the input file: standard input (Input/output error)\n",
         "ideacrypt: Не удалось прочитать входной файл: стандартный ввод (Input/output error)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::notWritten, ENOSPC},
         "ideacrypt: Cannot write the output file: out.idea (No space left on device)\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea (No space left on device)\n"},
        {false,
         true,
         {Outcome::outputNotWritten, OutputFailure::notWritten, EPIPE},
         "ideacrypt: Cannot write the output file: standard output (Broken pipe)\n",
         "ideacrypt: Не удалось записать выходной файл: стандартный вывод (Broken pipe)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::foreignLink, ELOOP},
         "ideacrypt: Cannot write the output file (another user's link): out.idea (Too many "
         "levels of symbolic links)\n",
         "ideacrypt: Не удалось записать выходной файл (чужая ссылка): out.idea (Too many levels "
         "of symbolic links)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::notReplaced, 0},
         "ideacrypt: Cannot write the output file: out.idea\n",
         "ideacrypt: Не удалось записать выходной файл: out.idea\n"},
        {false,
         false,
         {Outcome::declined, OutputFailure::none, 0},
         "ideacrypt: The output file exists (to replace it: -f): out.idea\n",
         "ideacrypt: Выходной файл уже существует (заменить: -f): out.idea\n"},
        {false,
         false,
         {Outcome::interrupted, OutputFailure::none, 0},
         "ideacrypt: The job was interrupted: out.idea\n",
         "ideacrypt: Задание прервано: out.idea\n"},
        {false, false, {Outcome::done, OutputFailure::none, 0}, "", ""},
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
        {{UsageProblem::wrongNameCount, "", 3, 2},
         "ideacrypt: File names: 3, needed: 2 (usage: ideacrypt --help)\n",
         "ideacrypt: Имен файлов: 3, нужно: 2 (справка: ideacrypt --help)\n"},
    };
    for (const auto& [error, english, russian] : cases) {
        EXPECT_EQ(cli::usageLine(Language::english, error), english);
        EXPECT_EQ(cli::usageLine(Language::russian, error), russian);
    }
}

TEST(Report, EachWarningNamesTheFileAndItsSize) {
    jobs::FileJob fromFile{"in\x1b.bin", "out.idea", {}};
    jobs::FileJob fromStandardInput{"-", "out.idea", {}};
    fromStandardInput.inputIsStandardInput = true;
    const std::vector<std::pair<std::string, std::string>> lines = {
        {cli::keyFileLongLine(Language::english, "report.txt", 5123),
         "ideacrypt: The key file is longer than 16 bytes, its first 16 are the key: report.txt "
         "(5123 bytes)\n"},
        {cli::keyFileLongLine(Language::russian, "report.txt", 17),
         "ideacrypt: Файл ключа длиннее 16 байт, ключ - его первые 16: report.txt (17 байт)\n"},
        {cli::notWholeBlocksLine(Language::english, fromFile, 20005),
         "ideacrypt: The input is not a whole number of 8-byte blocks, so not encrypted by this "
         "program: in?.bin (20005 bytes)\n"},
        {cli::notWholeBlocksLine(Language::russian, fromStandardInput, 1),
         "ideacrypt: Длина входного файла не кратна 8 байтам, он зашифрован не этой программой: "
         "стандартный ввод (1 байт)\n"},
        {cli::readingTerminalLine(Language::english),
         "ideacrypt: Standard input is the terminal: reading until the end of input (Ctrl-D)\n"},
        {cli::readingTerminalLine(Language::russian),
         "ideacrypt: Стандартный ввод - терминал: чтение до конца ввода (Ctrl-D)\n"},
    };
    for (const auto& [line, expected] : lines) {
        EXPECT_EQ(line, expected);
    }
}

}  // namespace

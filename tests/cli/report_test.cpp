// The one line for each way a job can fail and for each usage error: the file or word at
// fault, the system's reason where it gave one. Texts come out in UTF-8 (no locale is set
// here, and the program's fallback is UTF-8).
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/report.h"

namespace {

struct JobCase {
    bool fromStandardInput;
    bool toStandardOutput;
    jobs::JobResult result;
    std::string line;
};

TEST(Report, EachJobFailureIsOneLineNamingTheFileAndTheReason) {
    using jobs::Outcome;
    using jobs::OutputFailure;
    const std::vector<JobCase> cases = {
        {false,
         false,
         {Outcome::inputMissing, OutputFailure::none, ENOENT},
         "ideacrypt: Входной файл не найден: in.bin (No such file or directory)\n"},
        {false,
         false,
         {Outcome::inputMissing, OutputFailure::none, EISDIR},
         "ideacrypt: Не удалось открыть входной файл: in.bin (Is a directory)\n"},
        {false,
         false,
         {Outcome::inputMissing, OutputFailure::none, ENAMETOOLONG},
         "ideacrypt: Не удалось открыть входной файл: in.bin (File name too long)\n"},
        {false,
         false,
         {Outcome::inputNotOpened, OutputFailure::none, EACCES},
         "ideacrypt: Не удалось открыть входной файл: in.bin (Permission denied)\n"},
        {false,
         false,
         {Outcome::inputUnreadable, OutputFailure::none, EACCES},
         "ideacrypt: Не удалось прочитать входной файл: in.bin (Permission denied)\n"},
        {true,
         false,
         {Outcome::inputUnreadable, OutputFailure::none, EIO},
         "ideacrypt: Не удалось прочитать входной файл: стандартный ввод (Input/output error)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::notWritten, ENOSPC},
         "ideacrypt: Не удалось записать выходной файл: out.idea (No space left on device)\n"},
        {false,
         true,
         {Outcome::outputNotWritten, OutputFailure::notWritten, EPIPE},
         "ideacrypt: Не удалось записать выходной файл: стандартный вывод (Broken pipe)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::foreignLink, ELOOP},
         "ideacrypt: Не удалось записать выходной файл (чужая ссылка): out.idea (Too many levels "
         "of symbolic links)\n"},
        {false,
         false,
         {Outcome::outputNotWritten, OutputFailure::notReplaced, 0},
         "ideacrypt: Не удалось записать выходной файл: out.idea\n"},
        {false,
         false,
         {Outcome::declined, OutputFailure::none, 0},
         "ideacrypt: Выходной файл уже существует (заменить: -f): out.idea\n"},
        {false,
         false,
         {Outcome::interrupted, OutputFailure::none, 0},
         "ideacrypt: Задание прервано: out.idea\n"},
        {false,
         false,
         {Outcome::outOfMemory, OutputFailure::none, ENOMEM},
         "ideacrypt: Не хватило памяти для задания: out.idea (Cannot allocate memory)\n"},
        {false, false, {Outcome::done, OutputFailure::none, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        jobs::FileJob job{"in.bin", "out.idea", {}};
        job.inputIsStandardInput = c.fromStandardInput;
        job.outputIsStandardOutput = c.toStandardOutput;
        EXPECT_EQ(cli::jobFailureLine(job, c.result), c.line);
    }
}

TEST(Report, TheProgramEndingOutsideAJobSaysWhy) {
    EXPECT_EQ(cli::programFailureLine(cli::ProgramFailure::outOfMemory),
              "ideacrypt: Не хватило памяти (Cannot allocate memory)\n");
    // What an exception says is shown like a name: no control bytes reach the terminal.
    EXPECT_EQ(cli::programFailureLine(cli::ProgramFailure::internalError, "bad\x1b[2J thing"),
              "ideacrypt: Внутренняя ошибка (bad?[2J thing)\n");
}

TEST(Report, EachUsageErrorNamesTheWordAndWhereToReadTheUsage) {
    using cli::UsageProblem;
    const std::vector<std::pair<cli::UsageError, std::string>> cases = {
        {{UsageProblem::unknownCommand, "shred"},
         "ideacrypt: Неизвестная команда: shred (справка: ideacrypt --help)\n"},
        {{UsageProblem::unknownOption, "-x"},
         "ideacrypt: Неизвестный параметр: -x (справка: ideacrypt --help)\n"},
        {{UsageProblem::missingValue, "-k"},
         "ideacrypt: Не задано значение параметра: -k (справка: ideacrypt --help)\n"},
        {{UsageProblem::missingKeyFile},
         "ideacrypt: Не задан файл ключа: -k КЛЮЧ (справка: ideacrypt --help)\n"},
        {{UsageProblem::wrongNameCount, "", 3, 2},
         "ideacrypt: Имен файлов: 3, нужно: 2 (справка: ideacrypt --help)\n"},
    };
    for (const auto& [error, line] : cases) {
        EXPECT_EQ(cli::usageLine(error), line);
    }
}

}  // namespace

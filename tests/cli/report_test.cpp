// The one line for each way a job can fail, for each usage error and for each warning, in
// both languages: the file or word at fault, the system's reason where it gave one. Texts
// come out in UTF-8 (no locale is set here, and the program's fallback is UTF-8), and the
// system's reasons in the C library's English (this process never sets LC_MESSAGES).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/report.h"

namespace {

using jobs::JobResult;
using jobs::Outcome;
using platform::Step;
using terminal::Language;

// What the reporter writes for one event, in one language.
std::string said(Language language, const std::function<void(cli::Report&)>& event) {
    // The reporter writes to the stream it was constructed with, so a string stream local to this
    // call catches the whole text for an exact comparison, newline included. Nothing from an
    // earlier event can be mixed in.
    std::ostringstream errors;
    // The language is fixed when the reporter is constructed, so checking one event in two
    // languages takes two calls of this function and two reporters. Whatever state a reporter
    // keeps therefore cannot pass from one event to the next.
    cli::Report report(language, errors);
    // The event must make its calls before it returns, because the text is collected right after.
    // If it called the reporter twice, both lines would be in the result, so a comparison with one
    // line also proves that nothing extra was said.
    event(report);
    // The text is returned as a copy, so it outlives the stream and the reporter. A stream nobody
    // wrote to gives "", which is how the rows that expect silence are checked.
    return errors.str();
}

// One ending of a job and the exact text expected for it. The rows use designated initializers,
// which C++ requires in the order of declaration, so moving a member here means reordering it in
// the rows too. The defaults let a row leave out the two stream flags when the job works on named
// files.
struct JobCase {
    // Made by hand, without running a job: either a step with an errno value, or an outcome, to
    // which the block-length rows add the input's length.
    JobResult result;
    // True replaces the input's name with the words for standard input: a read that fails with EIO
    // then says "standard input" where it would say "in.bin".
    bool fromStandardInput = false;
    // True replaces the output's name in the same way. With the outcome outputIsInput it changes
    // the message as well: the line then blames "in.bin" and no longer suggests -f.
    bool toStandardOutput = false;
    // The complete text from the "ideacrypt: " prefix to the newline; empty when the reporter must
    // write nothing.
    std::string english;
    // Only the program's own words are translated, the names of the standard streams among them.
    // File names and the system's reason are the same bytes as in the English line.
    std::string russian;
};

// Each hand-made result goes to jobFailed with a job that has fixed names, so no file needs to
// exist. The step decides which name is shown: missing, find, open and read blame the input, while
// the other steps listed, memory included, blame the output. The errno value supplies the words in
// brackets, so ENOSPC ends the line with "(No space left on device)".
TEST(Report, EachJobFailureIsOneLineNamingTheFileAndTheReason) {
    // Some rows pin down edge cases. An errno of 0, in the replace row, means there is no reason,
    // and the brackets disappear with it. The two lengths are not multiples of 8: 20005 is 2500
    // blocks and 5 bytes, 9 is one block and 1 byte, and the line gives the length itself, not the
    // remainder. The outcome done must produce no text even though it is passed to the method for
    // failures.
    const std::vector<JobCase> cases = {
        // The input: nothing there is "not found"; a folder, a name too long or a refusal
        // could not be opened, for its reason.
        {.result = JobResult::failedAt(Step::missing, ENOENT),
         .english = "ideacrypt: Input file not found: in.bin (No such file or directory)\n",
         .russian = "ideacrypt: Входной файл не найден: in.bin (No such file or directory)\n"},
        {.result = JobResult::failedAt(Step::find, EISDIR),
         .english = "ideacrypt: Cannot open the input file: in.bin (Is a directory)\n",
         .russian = "ideacrypt: Не удалось открыть входной файл: in.bin (Is a directory)\n"},
        {.result = JobResult::failedAt(Step::find, ENAMETOOLONG),
         .english = "ideacrypt: Cannot open the input file: in.bin (File name too long)\n",
         .russian = "ideacrypt: Не удалось открыть входной файл: in.bin (File name too long)\n"},
        {.result = JobResult::failedAt(Step::open, EACCES),
         .english = "ideacrypt: Cannot open the input file: in.bin (Permission denied)\n",
         .russian = "ideacrypt: Не удалось открыть входной файл: in.bin (Permission denied)\n"},
        {.result = JobResult::failedAt(Step::read, EACCES),
         .english = "ideacrypt: Cannot read the input file: in.bin (Permission denied)\n",
         .russian = "ideacrypt: Не удалось прочитать входной файл: in.bin (Permission denied)\n"},
        {.result = JobResult::failedAt(Step::read, EIO),
         .fromStandardInput = true,
         .english = "ideacrypt: Cannot read the input file: standard input (Input/output error)\n",
         .russian = "ideacrypt: Не удалось прочитать входной файл: стандартный ввод "
                    "(Input/output error)\n"},
        // The output: every step names the output; a link or pipe in a shared folder says so.
        {.result = JobResult::failedAt(Step::write, ENOSPC),
         .english = "ideacrypt: Cannot write the output file: out.idea (No space left on device)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea (No space left on "
                    "device)\n"},
        {.result = JobResult::failedAt(Step::write, EPIPE),
         .toStandardOutput = true,
         .english = "ideacrypt: Cannot write the output file: standard output (Broken pipe)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: стандартный вывод (Broken "
                    "pipe)\n"},
        {.result = JobResult::failedAt(Step::foreign, ELOOP),
         .english = "ideacrypt: Cannot write the output file (a link or pipe in a shared folder): "
                    "out.idea (Too many levels of symbolic links)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл (ссылка или канал в общей "
                    "папке): out.idea (Too many levels of symbolic links)\n"},
        {.result = JobResult::failedAt(Step::replace, 0),
         .english = "ideacrypt: Cannot write the output file: out.idea\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea\n"},
        {.result = JobResult::failedAt(Step::place, EISDIR),
         .english = "ideacrypt: Cannot write the output file: out.idea (Is a directory)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea (Is a directory)\n"},
        {.result = JobResult::failedAt(Step::create, EACCES),
         .english = "ideacrypt: Cannot write the output file: out.idea (Permission denied)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea (Permission denied)\n"},
        {.result = JobResult::failedAt(Step::flush, EIO),
         .english = "ideacrypt: Cannot write the output file: out.idea (Input/output error)\n",
         .russian =
             "ideacrypt: Не удалось записать выходной файл: out.idea (Input/output error)\n"},
        {.result = JobResult::failedAt(Step::carryOver, EPERM),
         .english = "ideacrypt: Cannot write the output file: out.idea (Operation not permitted)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea (Operation not "
                    "permitted)\n"},
        {.result = JobResult::failedAt(Step::changed, EEXIST),
         .english = "ideacrypt: Cannot write the output file: out.idea (File exists)\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: out.idea (File exists)\n"},
        {.result = JobResult::failedAt(Step::memory, ENOMEM),
         .english = "ideacrypt: Not enough memory for the job: out.idea (Cannot allocate memory)\n",
         .russian =
             "ideacrypt: Не хватило памяти для задания: out.idea (Cannot allocate memory)\n"},
        // The ways a job stops short.
        {.result = JobResult::endedBy(Outcome::declined),
         .english = "ideacrypt: The output file exists (to replace it: -f): out.idea\n",
         .russian = "ideacrypt: Выходной файл уже существует (заменить: -f): out.idea\n"},
        {.result = JobResult::endedBy(Outcome::outputIsInput),
         .english = "ideacrypt: The input and the output are one file (to replace it: -f): "
                    "out.idea\n",
         .russian = "ideacrypt: Входной и выходной файл совпадают (заменить: -f): out.idea\n"},
        {.result = JobResult::endedBy(Outcome::outputIsInput),
         .toStandardOutput = true,
         .english = "ideacrypt: Standard output leads into the input file: in.bin\n",
         .russian = "ideacrypt: Стандартный вывод ведет во входной файл: in.bin\n"},
        {.result = JobResult::endedBy(Outcome::interrupted),
         .english = "ideacrypt: The job was interrupted: out.idea\n",
         .russian = "ideacrypt: Задание прервано: out.idea\n"},
        {.result = {.outcome = Outcome::notWholeBlocks, .inputLength = 20005},
         .english = "ideacrypt: Cannot decrypt: the input is not a whole number of 8-byte blocks "
                    "(not encrypted by this program): in.bin (20005 bytes)\n",
         .russian = "ideacrypt: Расшифровка невозможна: длина входного файла не кратна 8 байтам "
                    "(он зашифрован не этой программой): in.bin (20005 байт)\n"},
        {.result = {.outcome = Outcome::notWholeBlocks, .inputLength = 9},
         .fromStandardInput = true,
         .english = "ideacrypt: Cannot decrypt: the input is not a whole number of 8-byte blocks "
                    "(not encrypted by this program): standard input (9 bytes)\n",
         .russian = "ideacrypt: Расшифровка невозможна: длина входного файла не кратна 8 байтам "
                    "(он зашифрован не этой программой): стандартный ввод (9 байт)\n"},
        {.result = JobResult::endedBy(Outcome::done), .english = "", .russian = ""},
    };
    for (const JobCase& c : cases) {
        // The expected English line doubles as the row's name in a failure message. For the row
        // that expects silence this name is empty.
        SCOPED_TRACE(c.english);
        // Both paths are filled in even when a row sets a stream flag, so those rows also prove
        // that the flag wins over the path.
        jobs::FileJob job{"in.bin", "out.idea", {}};
        job.inputIsStandardInput = c.fromStandardInput;
        job.outputIsStandardOutput = c.toStandardOutput;
        // The lambda refers to the job and the row instead of copying them. That is enough because
        // both calls below finish within this turn of the loop.
        const auto event = [&](cli::Report& report) { report.jobFailed(job, c.result); };
        // EXPECT rather than ASSERT: after a wrong English line the Russian one and the remaining
        // rows are still checked.
        EXPECT_EQ(said(Language::english, event), c.english);
        EXPECT_EQ(said(Language::russian, event), c.russian);
    }
}

// Builds the result for a key file with too many bytes. The three arguments select among three
// texts: (20, true, false) gives "(20 bytes)", (35, false, false) gives "(more than 16 bytes)",
// and (33, true, true) gives the line about hexadecimal digits with the command that converts
// them.
keys::KeyFileLoad tooLong(std::uint64_t size, bool sizeKnown, bool hexadecimal) {
    // The braces set the outcome alone; the members that matter for this outcome are assigned one
    // by one below.
    keys::KeyFileLoad load{keys::KeyFileOutcome::tooLong};
    // Printed only when it is known to be the file's full size and the content is not hexadecimal:
    // 20 appears in its line, 35 and 33 do not.
    load.size = size;
    // False means that the size is no more than a lower bound, so the line must not present it as
    // the file's length.
    load.sizeKnown = sizeKnown;
    // Takes precedence over the size: the row with 33 bytes has a known size, yet its line
    // explains the format instead of giving the number.
    load.hexadecimal = hexadecimal;
    return load;
}

// The key-file counterpart of JobResult::failedAt. The inner braces pair the step with its errno
// value, and the initialization goes by position, so it depends on the order of the members of
// KeyFileLoad.
keys::KeyFileLoad failedAt(Step step, int error) {
    return {keys::KeyFileOutcome::failed, {step, error}};
}

// One result of loading a key file and its expected texts. The file's name is not part of the row,
// because the loop gives the same one to each.
struct KeyFileCase {
    keys::KeyFileLoad load;
    std::string english;
    std::string russian;
};

// The steps missing, find and open share the words "Cannot open the key file"; unlike a job's
// input, an absent key file has no message of its own. A failed read says "Cannot read", and so
// does a file that is too short, with a reason in the program's own words, which is therefore
// translated. A key that was loaded gives no text.
TEST(Report, AKeyFileThatCannotBeLoadedNamesTheStepThatFailed) {
    const std::vector<KeyFileCase> cases = {
        {.load = failedAt(Step::missing, ENOENT),
         .english = "ideacrypt: Cannot open the key file: k?.key? (No such file or directory)\n",
         .russian = "ideacrypt: Не удалось открыть файл ключа: k?.key? (No such file or "
                    "directory)\n"},
        {.load = failedAt(Step::find, EISDIR),
         .english = "ideacrypt: Cannot open the key file: k?.key? (Is a directory)\n",
         .russian = "ideacrypt: Не удалось открыть файл ключа: k?.key? (Is a directory)\n"},
        {.load = failedAt(Step::open, EACCES),
         .english = "ideacrypt: Cannot open the key file: k?.key? (Permission denied)\n",
         .russian = "ideacrypt: Не удалось открыть файл ключа: k?.key? (Permission denied)\n"},
        {.load = failedAt(Step::read, EIO),
         .english = "ideacrypt: Cannot read the key file: k?.key? (Input/output error)\n",
         .russian = "ideacrypt: Не удалось прочитать файл ключа: k?.key? (Input/output error)\n"},
        {.load = {keys::KeyFileOutcome::tooShort},
         .english = "ideacrypt: Cannot read the key file: k?.key? (the file holds fewer than 16 "
                    "bytes)\n",
         .russian = "ideacrypt: Не удалось прочитать файл ключа: k?.key? (в файле меньше 16 "
                    "байт)\n"},
        {.load = tooLong(20, true, false),
         .english = "ideacrypt: The key file is not 16 bytes long: k?.key? (20 bytes)\n",
         .russian = "ideacrypt: Длина файла ключа - не 16 байт: k?.key? (20 байт)\n"},
        // A pipe or a device that went on past what was read of it.
        {.load = tooLong(35, false, false),
         .english = "ideacrypt: The key file is not 16 bytes long: k?.key? (more than 16 bytes)\n",
         .russian = "ideacrypt: Длина файла ключа - не 16 байт: k?.key? (больше 16 байт)\n"},
        {.load = tooLong(33, true, true),
         .english = "ideacrypt: The key file holds the key as 32 hexadecimal digits, not as its "
                    "16 bytes: k?.key? (to convert it: xxd -r -p HEXFILE KEYFILE)\n",
         .russian = "ideacrypt: Файл ключа содержит ключ в виде 32 шестнадцатеричных цифр, а не "
                    "его 16 байт: k?.key? (преобразовать: xxd -r -p ФАЙЛ_HEX ФАЙЛ_КЛЮЧА)\n"},
        {.load = {keys::KeyFileOutcome::loaded}, .english = "", .russian = ""},
    };
    for (const KeyFileCase& c : cases) {
        SCOPED_TRACE(c.english);
        // The name passed here holds an escape byte and ends in a newline, and each must come out
        // as one "?", hence "k?.key?" in the rows. Without the replacement the newline would split
        // the message in two. In the literal, the hexadecimal escape stops at the dot, which is
        // not a hexadecimal digit.
        const auto event = [&](cli::Report& report) {
            report.keyFileFailed("k\x1b.key\n", c.load);
        };
        EXPECT_EQ(said(Language::english, event), c.english);
        EXPECT_EQ(said(Language::russian, event), c.russian);
    }
}

// A usage error carries the problem, then the word at fault, then two counts: the names given and
// the number allowed. So {wrongNameCount, "", 2, 1} reads "File names: 2, needed: 1", and
// tooManyNames with 3 and 2 reads "File names: 3, at most: 2". A missing key file has no word to
// quote, so its line shows the option to add.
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
    // Binds references to the parts of each tuple, in the order error, English, Russian; swapping
    // two texts in a row would still compile.
    for (const auto& [error, english, russian] : cases) {
        SCOPED_TRACE(english);
        // Capturing a structured binding in a lambda needs C++20, as do the designated
        // initializers of the other tables.
        const auto event = [&](cli::Report& report) { report.usageError(error); };
        EXPECT_EQ(said(Language::english, event), english);
        EXPECT_EQ(said(Language::russian, event), russian);
    }
}

// Every other event: its one line on the error stream the reporter was given, in its
// language, or nothing where there is nothing to say.
struct EventCase {
    // Makes the single call under test with its arguments built in. The methods differ in their
    // parameters, so the table stores calls rather than data. Each one runs twice, once per
    // language, and so must not depend on having run before.
    std::function<void(cli::Report&)> event;
    // Empty for an event that must stay silent.
    std::string english;
    std::string russian;
};

// Covers the reporter's methods that the tests above do not call. Where a row's name holds an
// escape byte, the expected text has "?" in its place, and a key file named "-" is reported as
// standard input, in the language of the line.
TEST(Report, EachEventIsItsOneLineOnTheErrorStream) {
    using platform::FileExposure;
    const std::vector<EventCase> cases = {
        {.event = [](cli::Report& report) { report.outputIsTerminal(); },
         .english = "ideacrypt: Data is not written to a terminal (to write it there: -o -): "
                    "standard output\n",
         .russian = "ideacrypt: Данные не выводятся на терминал (вывести их туда: -o -): "
                    "стандартный вывод\n"},
        {.event = [](cli::Report& report) { report.standardOutputNotWritten(); },
         .english = "ideacrypt: Cannot write the output file: standard output\n",
         .russian = "ideacrypt: Не удалось записать выходной файл: стандартный вывод\n"},
        {.event = [](cli::Report& report) { report.keyFileExists("k\x1b.key"); },
         .english = "ideacrypt: The key file exists (to replace it: -f): k?.key\n",
         .russian = "ideacrypt: Файл ключа уже существует (заменить: -f): k?.key\n"},
        {.event = [](cli::Report& report) { report.noRandomKey("k.key"); },
         .english = "ideacrypt: No source of random numbers for the key: k.key\n",
         .russian = "ideacrypt: Нет источника случайных чисел для ключа: k.key\n"},
        // A failed save says the system's reason, whichever step failed.
        {.event =
             [](cli::Report& report) {
                 // The step does not show in the text: create here and place in the next row give
                 // the same words, and only the errno value changes the reason, EACCES to
                 // "Permission denied" and EISDIR to "Is a directory".
                 report.keyNotSaved("k\x1b.key", {Step::create, EACCES});
             },
         .english = "ideacrypt: Cannot save the key to the file: k?.key (Permission denied)\n",
         .russian = "ideacrypt: Не удалось сохранить ключ в файл: k?.key (Permission denied)\n"},
        {.event =
             [](cli::Report& report) {
                 report.keyNotSaved("k.key", {Step::place, EISDIR});
             },
         .english = "ideacrypt: Cannot save the key to the file: k.key (Is a directory)\n",
         .russian = "ideacrypt: Не удалось сохранить ключ в файл: k.key (Is a directory)\n"},
        {.event = [](cli::Report& report) { report.leftoverRemoved("out\x1b.idea"); },
         .english = "ideacrypt: Removed the partial file a stopped job had left for: out?.idea\n",
         .russian = "ideacrypt: Удалён неполный файл, оставленный прерванным заданием для: "
                    "out?.idea\n"},
        {.event =
             [](cli::Report& report) { report.programFailed(cli::ProgramFailure::outOfMemory); },
         .english = "ideacrypt: Out of memory (Cannot allocate memory)\n",
         .russian = "ideacrypt: Не хватило памяти (Cannot allocate memory)\n"},
        // What an exception says is shown like a name: no control bytes reach the terminal.
        {.event =
             [](cli::Report& report) {
                 // Only the escape byte is replaced; the printable "[2J" after it stays, giving
                 // "bad?[2J thing". With the escape byte intact, a terminal would take the
                 // sequence as an order to clear the screen.
                 report.programFailed(cli::ProgramFailure::internalError, "bad\x1b[2J thing");
             },
         .english = "ideacrypt: Internal error (bad?[2J thing)\n",
         .russian = "ideacrypt: Внутренняя ошибка (bad?[2J thing)\n"},
        {.event = [](cli::Report& report) { report.keyFromTerminal(); },
         .english = "ideacrypt: A key is not typed at the terminal: name a key file (-k FILE; "
                    "genkey makes one)\n",
         .russian = "ideacrypt: Ключ не вводится с терминала: укажите файл ключа (-k ФАЙЛ; его "
                    "создает genkey)\n"},
        {.event = [](cli::Report& report) { report.readingTerminal(); },
         .english = "ideacrypt: Standard input is the terminal: reading until the end of input "
                    "(Ctrl-D)\n",
         .russian = "ideacrypt: Стандартный ввод - терминал: чтение до конца ввода (Ctrl-D)\n"},
        // Warnings about a key file, by who else may have put it there.
        {.event =
             [](cli::Report& report) {
                 // The exposure value alone selects the warning. The reporter is handed the
                 // finding, so no file of this name is needed.
                 report.keyFileExposed("team.key", FileExposure::othersMayWrite);
             },
         .english = "ideacrypt: Warning: other users may change the key file: team.key\n",
         .russian = "ideacrypt: Предупреждение: файл ключа могут изменить другие пользователи: "
                    "team.key\n"},
        {.event =
             [](cli::Report& report) {
                 report.keyFileExposed("/dev/zero", FileExposure::notAFile);
             },
         .english = "ideacrypt: Warning: the key file is neither a regular file nor a pipe of your "
                    "own: /dev/zero\n",
         .russian = "ideacrypt: Предупреждение: файл ключа - не обычный файл и не свой канал: "
                    "/dev/zero\n"},
        {.event =
             [](cli::Report& report) {
                 // The path is shown as it was given, folder included, since this warning is about
                 // the place where the file lies and not about the file's own permissions.
                 report.keyFileExposed("team/k.key", FileExposure::placedByOthers);
             },
         .english = "ideacrypt: Warning: other users may rename files where the key file is, and "
                    "so choose it: team/k.key\n",
         .russian = "ideacrypt: Предупреждение: там, где лежит файл ключа, другие пользователи "
                    "могут переименовывать файлы и так подменить его: team/k.key\n"},
        {.event =
             [](cli::Report& report) { report.keyFileExposed("-", FileExposure::othersMayWrite); },
         .english = "ideacrypt: Warning: other users may change the key file: standard input\n",
         .russian = "ideacrypt: Предупреждение: файл ключа могут изменить другие пользователи: "
                    "стандартный ввод\n"},
        {.event =
             [](cli::Report& report) {
                 // The one exposure in this table that calls for no warning: both texts are empty,
                 // so even a stray newline would fail the row.
                 report.keyFileExposed("k.key", FileExposure::privateToUser);
             },
         .english = "",
         .russian = ""},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.english);
        // The stored function goes to the helper as it is, and each call gets a new reporter, so
        // neither the order of the rows nor that of the languages affects the result.
        EXPECT_EQ(said(Language::english, c.event), c.english);
        EXPECT_EQ(said(Language::russian, c.event), c.russian);
    }
}

}  // namespace

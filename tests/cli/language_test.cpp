// The command line speaks the user's language: --help and an error line with the system's
// reason, byte for byte, under each locale. English under C and English locales, Russian
// under Russian ones in their own character set, the reason in the same language; a
// locale whose character set has no Cyrillic gets English, never a line of "?".
//
// The locales are compiled into the build folder by make-locales (the CTest fixture
// cli.locales) and reached through LOCPATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <iconv.h>

#include "child_process.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string kEnglishHelp =
    "Usage:\n"
    "  ideacrypt                                       a menu dialogue, in Russian\n"
    "  ideacrypt encrypt -k KEY [-f] [INPUT [OUTPUT]]  encrypt a file\n"
    "  ideacrypt decrypt -k KEY [-f] [INPUT [OUTPUT]]  decrypt a file\n"
    "  ideacrypt genkey [-f] KEY                       a new random key in a file\n"
    "  ideacrypt -h | --help | --version\n"
    "\n"
    "  -k, --key KEY        the key file, exactly its 16 bytes; - for standard input\n"
    "  -o, --output OUTPUT  OUTPUT as an option: INPUT is then the only name\n"
    "  -f, --force          replace an existing file, the input included\n"
    "  -                    as INPUT: standard input, as OUTPUT: standard output\n"
    "  --                   only file names follow\n"
    "Without OUTPUT the data goes to standard output (to a terminal only with -o -),\n"
    "without INPUT too it comes from standard input.\n"
    "Each 8-byte block is encrypted alone (ECB): equal blocks stay equal, which shows\n"
    "patterns of the file. A wrong key is not detected: it decrypts to garbage.\n"
    "\n"
    "Exit status: 0 done, 1 the job failed, 2 the command line was wrong.\n";

const std::string kRussianHelp =
    "Использование:\n"
    "  ideacrypt                                      диалог с меню\n"
    "  ideacrypt encrypt -k КЛЮЧ [-f] [ВХОД [ВЫХОД]]  зашифровать файл\n"
    "  ideacrypt decrypt -k КЛЮЧ [-f] [ВХОД [ВЫХОД]]  расшифровать файл\n"
    "  ideacrypt genkey [-f] КЛЮЧ                     новый случайный ключ в файл\n"
    "  ideacrypt -h | --help | --version\n"
    "\n"
    "  -k, --key КЛЮЧ       файл ключа, ровно 16 байт; - : стандартный ввод\n"
    "  -o, --output ВЫХОД   ВЫХОД параметром: тогда имя одно, ВХОД\n"
    "  -f, --force          заменить существующий файл, в том числе входной\n"
    "  -                    ВХОД: стандартный ввод, ВЫХОД: стандартный вывод\n"
    "  --                   дальше только имена файлов\n"
    "Без ВЫХОДА данные идут в стандартный вывод (на терминал только с -o -),\n"
    "без ВХОДА они берутся из стандартного ввода.\n"
    "Каждый блок из 8 байт шифруется отдельно (ECB): равные блоки остаются равными,\n"
    "что выдает узор файла. Неверный ключ не обнаруживается: выходит мусор.\n"
    "\n"
    "Код возврата: 0 - готово, 1 - задание не выполнено, 2 - ошибка в аргументах.\n";

// The columns of the widest line of `text` (UTF-8: one column per character).
std::size_t widestLine(const std::string& text) {
    std::size_t widest = 0;
    std::size_t columns = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, columns);
            columns = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return std::max(widest, columns);
}

// The usage fits a terminal of 80 columns in both languages; the tests below hold the
// program to these texts byte for byte.
TEST(CommandLineUsage, NoLineIsWiderThanEightyColumns) {
    EXPECT_LE(widestLine(kEnglishHelp), 80u) << kEnglishHelp;
    EXPECT_LE(widestLine(kRussianHelp), 80u) << kRussianHelp;
    EXPECT_EQ(widestLine("ab\nЯя\n"), 2u);
}

const std::vector<std::string> kMissingKey = {"encrypt", "-k", "missing.key", "in", "out"};
const std::string kEnglishError =
    "ideacrypt: Cannot open the key file: missing.key (No such file or directory)\n";
// The reason is the C library's own translation.
const std::string kRussianError =
    "ideacrypt: Не удалось открыть файл ключа: missing.key (Нет такого файла или "
    "каталога)\n";

// Where the C library keeps its Russian texts (Debian package libc-l10n).
const char* const kRussianLibcTexts = "/usr/share/locale/ru/LC_MESSAGES/libc.mo";

// UTF-8 text in `charset`, converted by the system's iconv; a character the charset lacks
// fails the test.
std::string inCharset(const std::string& utf8, const std::string& charset) {
    iconv_t descriptor = iconv_open(charset.c_str(), "UTF-8");
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv has no " << charset;
        return {};
    }
    std::string in = utf8;
    std::string out(utf8.size() * 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(descriptor);
    EXPECT_NE(result, static_cast<std::size_t>(-1)) << "not all of it is in " << charset;
    out.resize(out.size() - outLeft);
    return out;
}

enum class Language { english, russian };

struct LocaleCase {
    const char* name;
    std::vector<std::string> locale;  // the child's locale variables
    Language language;
    const char* charset;  // of the Russian texts
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineLanguage : public testing::TestWithParam<LocaleCase> {};

TEST_P(CommandLineLanguage, HelpAndAnErrorLineComeInTheLocalesLanguageAndCharacterSet) {
    const LocaleCase& c = GetParam();
    const fs::path locales = IDEACRYPT_TEST_LOCALES;
    for (const std::string& variable : c.locale) {
        const std::string value = variable.substr(variable.find('=') + 1);
        // LANGUAGE names languages, not locales.
        if (variable.starts_with("LANGUAGE=")) {
            continue;
        }
        if (!value.empty() && value != "C" && value != "POSIX" &&
            !fs::exists(locales / value / "LC_CTYPE")) {
            GTEST_SKIP() << "the locale " << value << " is not compiled in " << locales
                         << ": tests/cli/make-locales needs localedef and the locale sources "
                            "(Debian package locales)";
        }
    }
    if (c.language == Language::russian && !fs::exists(kRussianLibcTexts)) {
        GTEST_SKIP() << "the C library's Russian texts are missing (" << kRussianLibcTexts
                     << ", Debian package libc-l10n)";
    }
    test_support::RunOptions options;
    options.locale = c.locale;
    options.locale.push_back("LOCPATH=" + locales.string());
    const bool russian = c.language == Language::russian;
    test_support::ScratchFolder folder;

    const test_support::RunResult help =
        test_support::runProgram(folder.path(), {"--help"}, options);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    EXPECT_EQ(help.output, russian ? inCharset(kRussianHelp, c.charset) : kEnglishHelp);

    const test_support::RunResult error =
        test_support::runProgram(folder.path(), kMissingKey, options);
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.output, "");
    EXPECT_EQ(error.errors, russian ? inCharset(kRussianError, c.charset) : kEnglishError);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CommandLineLanguage,
    testing::Values(
        LocaleCase{"C", {"LC_ALL=C"}, Language::english, ""},
        LocaleCase{"C_UTF8", {"LC_ALL=C.UTF-8"}, Language::english, ""},
        LocaleCase{"en_US_UTF8", {"LC_ALL=en_US.UTF-8"}, Language::english, ""},
        LocaleCase{"en_US_ISO8859_1", {"LC_ALL=en_US.ISO-8859-1"}, Language::english, ""},
        LocaleCase{"ru_RU_UTF8", {"LC_ALL=ru_RU.UTF-8"}, Language::russian, "UTF-8"},
        LocaleCase{"ru_RU_KOI8R", {"LC_ALL=ru_RU.KOI8-R"}, Language::russian, "KOI8-R"},
        LocaleCase{"ru_RU_CP1251", {"LC_ALL=ru_RU.CP1251"}, Language::russian, "CP1251"},
        // LC_ALL, else LC_MESSAGES, else LANG decides, an empty one counting as unset.
        LocaleCase{"LangAlone", {"LANG=ru_RU.UTF-8"}, Language::russian, "UTF-8"},
        LocaleCase{
            "EmptyLcAllIsUnset", {"LC_ALL=", "LANG=ru_RU.KOI8-R"}, Language::russian, "KOI8-R"},
        LocaleCase{
            "LcAllBeforeLang", {"LC_ALL=en_US.UTF-8", "LANG=ru_RU.UTF-8"}, Language::english, ""},
        LocaleCase{"LcMessagesBeforeLang",
                   {"LANG=en_US.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"},
                   Language::russian,
                   "UTF-8"},
        // LANGUAGE comes first, as gettext reads it: its first language that the command
        // line speaks, or English when it names neither; the system's reason follows it,
        // though the C library would take it from a language the list names before (uk,
        // de), so that the line is wholly one language.
        LocaleCase{"LanguageEnglishOverRussianLang",
                   {"LANG=ru_RU.UTF-8", "LANGUAGE=en"},
                   Language::english,
                   ""},
        LocaleCase{"LanguageRussianOverEnglishLang",
                   {"LANG=en_US.UTF-8", "LANGUAGE=ru"},
                   Language::russian,
                   "UTF-8"},
        LocaleCase{"LanguageListUkrainianThenRussian",
                   {"LC_ALL=ru_RU.KOI8-R", "LANGUAGE=uk:ru_RU:en"},
                   Language::russian,
                   "KOI8-R"},
        LocaleCase{"LanguageListGermanThenEnglish",
                   {"LANG=ru_RU.UTF-8", "LANGUAGE=de:en_GB:ru"},
                   Language::english,
                   ""},
        LocaleCase{
            "LanguageListOfNeither", {"LANG=ru_RU.UTF-8", "LANGUAGE=de"}, Language::english, ""},
        LocaleCase{"EmptyLanguageIsUnset",
                   {"LANGUAGE=", "LANG=ru_RU.CP1251"},
                   Language::russian,
                   "CP1251"},
        // The C locale ignores LANGUAGE, as gettext does; and the character set still has
        // to have the letters.
        LocaleCase{"LanguageUnderC", {"LC_ALL=C", "LANGUAGE=ru"}, Language::english, ""},
        LocaleCase{"LanguageUnderPosix", {"LANG=POSIX", "LANGUAGE=ru"}, Language::english, ""},
        // The messages locale alone is C, under a Russian LANG whose characters have the
        // letters: gettext ignores LANGUAGE then too.
        LocaleCase{"LanguageUnderMessagesC",
                   {"LANG=ru_RU.UTF-8", "LC_MESSAGES=C", "LANGUAGE=ru"},
                   Language::english,
                   ""},
        LocaleCase{"LanguageRussianInLatin1",
                   {"LC_ALL=en_US.ISO-8859-1", "LANGUAGE=ru"},
                   Language::english,
                   ""},
        // Russian messages, but characters that cannot show Cyrillic: English.
        LocaleCase{"RussianMessagesInAscii", {"LC_MESSAGES=ru_RU.UTF-8"}, Language::english, ""},
        LocaleCase{"RussianMessagesInLatin1",
                   {"LC_MESSAGES=ru_RU.UTF-8", "LC_CTYPE=en_US.ISO-8859-1"},
                   Language::english,
                   ""}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

}  // namespace

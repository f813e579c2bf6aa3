# What a transcript case's `check` can say about the files a session left behind (sourced
# by run-transcript, in the folder the program ran in, before the case's check). Each
# helper names what it found wrong and sets check_failed=1; a check is a list of calls:
#
#   want out.bin
#   unchanged old.txt
#
# They see CASE_DIR (the case's folder), PROGRAM, and SCRATCH_STDOUT (what the program
# wrote to standard output, line ends as on Linux).

check_failed=0

check_fail() {
    echo "check: $*"
    check_failed=1
}

# want FILE: FILE equals the case's want/FILE byte for byte.
want() {
    cmp -s -- "$1" "$CASE_DIR/want/$1" || check_fail "differs from want/$1: $1"
}

# unchanged FILE: FILE equals the case's setup/FILE byte for byte.
unchanged() {
    cmp -s -- "$1" "$CASE_DIR/setup/$1" || check_fail "differs from setup/$1: $1"
}

# same_time FILE: FILE still has the modification time it was set up with.
same_time() {
    [[ $(stat -c %Y -- "$1") == $(stat -c %Y -- "$CASE_DIR/setup/$1") ]] ||
        check_fail "modification time changed: $1"
}

# absent NAME...: nothing by these names exists.
absent() {
    local name
    for name in "$@"; do
        [[ ! -e $name && ! -L $name ]] || check_fail "exists: $name"
    done
}

# folder NAME: NAME is (still) a folder.
folder() {
    [[ -d $1 && ! -L $1 ]] || check_fail "not a folder: $1"
}

# link_to LINK TARGET: LINK is still a symbolic link to TARGET.
link_to() {
    [[ -L $1 && $(readlink -- "$1") == "$2" ]] || check_fail "not a link to $2: $1"
}

# no_files_made: the folder the program ran in is empty.
no_files_made() {
    [[ -z $(ls -A) ]] || check_fail "files were made: $(ls -A | cut -c1-40)"
}

# expect_generated_key KEY_FILE: standard output equals the case's expected-template once
# its KEYTEXT and KEYHEX marks are filled in with the key this run generated, read from
# KEY_FILE ('' when no key file was saved: then from the first hexadecimal line shown).
# The key file must be 16 bytes and owner-only, and no key byte may be 255. The text view
# ends at the first zero byte and shows each control character as "?".
expect_generated_key() {
    local key_file=$1 template=$CASE_DIR/expected-template check_mode=${TRANSCRIPT_FILE_MODES:-1}
    local utf8=1
    # Another console encoding (the Windows program's CP866): the template converted to it.
    if [[ -n ${TRANSCRIPT_ENCODING:-} ]]; then
        iconv -f UTF-8 -t "$TRANSCRIPT_ENCODING" "$template" >"$SCRATCH_STDOUT.template" ||
            { check_fail "cannot convert the template"; return; }
        template=$SCRATCH_STDOUT.template
        utf8=0
    fi
    # The Windows program protects a key file with an owner-only access list, not mode bits;
    # tests/windows checks that list. Here only the bytes are checked.
    if [[ $check_mode == 0 ]]; then
        echo "note: key file mode not checked (no POSIX modes for this program)"
    fi
    perl -e '
        use strict;
        use warnings;
        my ($template_path, $stdout_path, $key_file, $check_mode, $utf8) = @ARGV;
        local $/;
        open(my $t, "<:raw", $template_path) or die "no template\n";
        my $expected = <$t>;
        open(my $o, "<:raw", $stdout_path) or die "no output\n";
        my $output = <$o>;
        my @key;
        if ($key_file ne "") {
            -f $key_file or die "key file $key_file was not made\n";
            my $mode = (stat $key_file)[2] & 07777;
            $check_mode eq "0" or $mode == 0600
                or die sprintf("key file mode is %o, not 600\n", $mode);
            open(my $k, "<:raw", $key_file) or die "key file unreadable\n";
            my $bytes = <$k>;
            length($bytes) == 16 or die "key file holds " . length($bytes) . " bytes\n";
            @key = unpack("C*", $bytes);
        } else {
            $output =~ /hex: ((?:[0-9a-f]{1,2} ){16})/ or die "no key shown\n";
            @key = map { hex } split(/ /, $1);
        }
        for (@key) { $_ <= 254 or die "key byte $_ is above 254\n"; }
        (my $text = pack("C*", @key)) =~ s/\0.*//s;
        if ($utf8) {
            # A console in UTF-8: C0, DEL and C1 characters (U+0080 to U+009F, C2 80 to
            # C2 9F), and bytes 0x80 to 0x9F that begin no character, are shown as "?".
            $text =~ s/([\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})|[\x00-\x1f\x7f-\x9f]/defined $1 ? ($1 =~ m{^\xC2[\x80-\x9F]$} ? "?" : $1) : "?"/ge;
        } else {
            $text =~ s/[\x00-\x1f\x7f]/?/g;  # a code page with letters at 0x80 to 0x9F
        }
        my $hex = join("", map { sprintf("%x ", $_) } @key);
        $expected =~ s/\x01KEYTEXT\x01/$text/g;
        $expected =~ s/\x01KEYHEX\x01/$hex/g;
        if ($output ne $expected) {
            my $at = 0;
            $at++ while $at < length($output) && $at < length($expected)
                && substr($output, $at, 1) eq substr($expected, $at, 1);
            die "output differs from the template at byte $at\n";
        }
    ' "$template" "$SCRATCH_STDOUT" "$key_file" "$check_mode" "$utf8" 2>&1 | sed 's/^/check: /'
    ((PIPESTATUS[0] == 0)) || check_failed=1
}

#!/usr/bin/env bash
# Lists the places in the program's data module, forms and reports (data/, app/, reports/) that
# write a value into a statement's text instead of binding it as a "?", and counts them; exits
# non-zero when there is one. It reads the sources as text, so it finds what such a place looks
# like:
#   - a value text writer (vartosqlvalue, quotedsqltext) called outside its own file;
#   - a value turned into text (QString::number, IntToStr, FloatToStr, CurrToStr, DateTimeToStr,
#     FormatFloat, VarToStr) and joined to a statement's text, or a statement's text with .arg
#     (one that names a statement's word, or has a %n where a value goes);
#   - a statement's text that ends where a value goes ("=", "<", ">", "in (", "like ",
#     "values (", "between ", a quote) and goes on with something other than a text constant
#     (a connection string's "Key=" is no statement).
# What is composed there may be no value: a name (a table's, a column's), a run of "?" marks. A
# line that composes one says what it is with a comment "// sql-values: WHAT" and is not counted.
#   scripts/sql-values.sh [FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(data app reports)
mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)
perl -0777 -ne '
    my $file = $ARGV;
    my $text = $_;
    # Comments out (their lines kept), and each line as it is, for the marks.
    my @lines = split /\n/, $text, -1;
    (my $code = $text) =~ s{//[^\n]*}{}g;
    $code =~ s{/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]//g; $c }gse;
    my $statement = qr/\b(?:select|insert|update|delete|where|values|set|exec)\b/i;
    my $literal = qr/(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)?\(?"((?:[^"\\\n]|\\.)*)"\)?/;
    my %found;
    my $lineof = sub { my $at = shift; return 1 + (substr($code, 0, $at) =~ tr/\n//) };
    my $place = sub {
        my ($at, $why) = @_;
        my $n = $lineof->($at);
        return if $lines[$n - 1] =~ m{//\s*sql-values:\s*\S};
        $found{$n} //= $why;
    };
    unless ($file =~ m{/DataProcess\.(?:cpp|h)$}) {
        while ($code =~ /\b(vartosqlvalue|quotedsqltext)\s*\(/g) { $place->($-[0], "$1") }
    }
    my @code = split /\n/, $code, -1;
    for my $i (0 .. $#code) {
        my $l = $code[$i];
        my $composes = $l =~ /"[^"]*$statement[^"]*"/;
        if ($composes && $l =~ /\+\s*(QString::number|IntToStr|FloatToStr|CurrToStr|DateTimeToStr|FormatFloat|VarToStr)\s*\(/
            || $composes && $l =~ /\b(QString::number|IntToStr|FloatToStr|CurrToStr|DateTimeToStr|FormatFloat|VarToStr)\s*\((?:[^()]|\([^()]*\))*\)\s*\+/
            || $l =~ /"(?:[^"]*$statement[^"]*|[^"]*[=<>(,]\s*\x27?%\d[^"]*)"\)?(\.arg)\s*\(/) {
            my $n = $i + 1;
            $found{$n} //= "$1 in a statement" unless $lines[$i] =~ m{//\s*sql-values:\s*\S};
        }
    }
    # A text ending where a value goes, followed by + and no text constant.
    while ($code =~ /"((?:[^"\\\n]|\\.)*?(?:=|<|>|\bin\s*\(|\blike\s|\bvalues\s*\(|\bbetween\s|\x27))"\)?\s*\+\s*(?!\s*(?:QStringLiteral|QLatin1String|QLatin1Char|u\x27|\x27|"|DbStatement|QString::fromLatin1|QString::fromUtf8))/gi) {
        my ($at, $before) = ($-[0], $1);
        next if $before =~ /(?:^|;)\s*[A-Za-z][A-Za-z ]*=$/ && $before !~ $statement;
        $place->($at, "a value after \"$before\"");
    }
    print "$file:$_: $found{$_}\n" for sort { $a <=> $b } keys %found;
' "${files[@]}" > "${TMPDIR:-/tmp}/sql-values.$$"
count=$(wc -l < "${TMPDIR:-/tmp}/sql-values.$$")
cat "${TMPDIR:-/tmp}/sql-values.$$"
rm -f "${TMPDIR:-/tmp}/sql-values.$$"
echo "places that write a value into a statement's text: $count"
[ "$count" -eq 0 ]

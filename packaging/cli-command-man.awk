# Turns the --help of one veltrin-cli command into a roff subsection of the
# manual page's COMMANDS (used with cli-help.awk; -v command=NAME). The exit
# statuses are left out: the program's own --help gives them once.

function Roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    sub(/^[.']/, "\\\\&&", text)
    return text
}

function OnSummary(line) {
    summary = line
}

function OnText(line) {
    if (line ~ /^Usage: /) {
        printf ".SS \"%s\"\n%s\n", Roff(substr(line, 8)), Roff(summary)
    } else if (line == "") {
        paragraph = 1
    } else if (section != "Exit status") {
        if (paragraph) {
            print ".PP"
            paragraph = 0
        }
        print Roff(line)
    }
}

function OnEntry(name) {
    if (name == "Exit status" || term ~ /^-h,--help/) {
        return
    }
    split(term, words, " ")
    rest = substr(term, length(words[1]) + 1)
    printf ".TP\n\\fB%s\\fR%s\n%s\n", Roff(words[1]), Roff(rest), Roff(description)
    paragraph = 0
}

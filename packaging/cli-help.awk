# Reads veltrin-cli's --help (CLI11's layout: sections headed "Name:", entries
# indented two spaces, a description after two spaces or at column 31, or on
# the lines below indented 30).
# Sets for each entry of a section `term` and `description`, then calls
# OnEntry(section); OnText(line) gets the other lines, OnSummary(line) the first.

function FinishEntry() {
    # A long term with one space at column 30 and no lines below: its
    # description began at column 31.
    if (splitAt30 && description == "") {
        description = substr(term, 29)
        term = substr(term, 1, 27)
    }
    splitAt30 = 0
    if (term != "") {
        OnEntry(section)
    }
    term = ""
    description = ""
}

NR == 1 {
    OnSummary($0)
    next
}

/^[A-Z][A-Za-z ]*:$/ {
    FinishEntry()
    section = substr($0, 1, length($0) - 1)
    next
}

/^$/ {
    FinishEntry()
    section = ""
    OnText($0)
    next
}

section != "" && /^                              / {
    description = description (description == "" ? "" : " ") substr($0, 31)
    next
}

section != "" && /^  [^ ]/ {
    FinishEntry()
    entry = substr($0, 3)
    if (match(entry, /  +/)) {
        term = substr(entry, 1, RSTART - 1)
        description = substr(entry, RSTART + RLENGTH)
    } else {
        term = entry
        splitAt30 = length($0) > 30 && substr($0, 30, 1) == " "
    }
    next
}

{
    FinishEntry()
    OnText($0)
}

END {
    FinishEntry()
}

# Writes the bash completion's table entries for one veltrin-cli command from
# its --help (used with cli-help.awk; -v command=NAME): its options, those
# that take a value, whether it takes paths, and the fixed choices ({a,b,c}).

function OnSummary(line) {
}

function OnText(line) {
}

function OnEntry(name) {
    split(term, words, " ")
    if (name == "Positionals") {
        positionals = 1
        return
    }
    if (name != "Options") {
        return
    }
    count = split(words[1], names, ",")
    for (i = 1; i <= count; ++i) {
        options = options (options == "" ? "" : " ") names[i]
    }
    # A type after the name (TEXT, INT:..., FLOAT:...) means it takes a value.
    if (words[2] ~ /^[A-Z]+(:|=|$)/ && words[2] !~ /^(Excludes|Needs):$/) {
        for (i = 1; i <= count; ++i) {
            values = values (values == "" ? "" : " ") names[i]
        }
    }
    if (match(term, /\{[^}]*\}/)) {
        choices = substr(term, RSTART + 1, RLENGTH - 2)
        gsub(/,/, " ", choices)
        for (i = 1; i <= count; ++i) {
            fixed = fixed sprintf("    \"%s %s\") echo \"%s\" ;;\n", command, names[i], choices)
        }
    }
}

END {
    printf "    %s) options=\"%s\" values=\"%s\" paths=%d ;;\n", command, options, values, positionals >> commandsFile
    printf "%s", fixed >> choicesFile
}

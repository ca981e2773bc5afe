# Prints the command names of veltrin-cli's --help (used with cli-help.awk).

function OnSummary(line) {
}

function OnText(line) {
}

function OnEntry(name) {
    if (name == "Subcommands") {
        print term
    }
}

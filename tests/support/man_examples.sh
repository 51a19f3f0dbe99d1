# Sourced by the test scripts.
#
# man_recipe PAGE LINE: the .EX block of the EXAMPLES of the manual page PAGE (a file) that holds
# LINE, as man shows it.
man_recipe() {
    sed -n '/^\.SH EXAMPLES\?$/,/^\.SH /p' "$1" |
        sed 's/\\-/-/g; s/\\(aq/'"'"'/g; s/\\en/\\n/g; s/\\e/\\/g' |
        awk -v want="$2" '
            /^\.EX$/ { inside = 1; block = ""; next }
            /^\.EE$/ && inside { inside = 0; if (index(block, want)) printf "%s", block; next }
            inside { block = block $0 "\n" }'
}

# Sourced by the test scripts after scratch.sh, with $source_dir and $build_dir set; brings
# man_recipe (man_examples.sh) with it, for the manuals' recipes.
source "$(dirname "${BASH_SOURCE[0]}")/man_examples.sh"
#
# put_on_path FOLDER/PROGRAM...: the build's programs under their installed names, on the PATH
# of a folder of links, and "build/" in $work/here (the folder the recipes run in) the build
# folder; ends the script as skipped when one is not built.
put_on_path() {
    mkdir -p "$work/bin" "$work/here"
    for program in "$@"; do
        [ -x "$build_dir/$program" ] || { echo "SKIP: $program is not built"; exit 77; }
        ln -s "$build_dir/$program" "$work/bin/"
    done
    ln -s "$build_dir" "$work/here/build"
    export PATH=$work/bin:$PATH
}

# readme_recipe LINE: the README's ```sh block that holds LINE.
readme_recipe() {
    awk -v want="$1" '
        /^```sh$/ { inside = 1; block = ""; next }
        /^```$/ && inside { inside = 0; if (index(block, want)) printf "%s", block; next }
        inside { block = block $0 "\n" }' "$source_dir/README.md"
}

# offscreen_windows: the window programs draw on Qt's offscreen platform and keep their settings
# in a home of the test's own.
offscreen_windows() {
    export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
    mkdir -p "$HOME"
}

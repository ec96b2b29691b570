#!/bin/sh
# Strips a file of the package as Debian's dh_strip does: unneeded symbols, the compiler's
# and the linker's notes in .comment, and .note.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"

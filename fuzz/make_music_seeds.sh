#!/usr/bin/env bash
# Writes a seed corpus of small music strings, in both notations, into DIR.
#   fuzz/make_music_seeds.sh DIR
set -euo pipefail
dir="$1"
mkdir -p "$dir"

# seed NAME TEXT
seed() { printf '%s' "$2" >"$dir/$1.txt"; }

seed scale "O4 4CDEFGAB>C"
seed accidentals "8.C#D\$E-F+G"
seed lengths "1C2D3E4F5G6A7B8C9D0E 4.C]C[[C"
seed octaves "O0C O6C >>>>>>>>C <<<<<<<<<<C HHC LLC M C"
seed rests "4C,P(rest)8,, (rest"
seed lines "O4 4C
D	E  F"
seed tokens "t120 l8 c d e o+ c p4 i50 e- l4. c# P8. o- b"
seed token-edges "t0 l0 p0 i1e20 c  d t0.0000001 x"
seed bytes "$(printf 'C\001\377D\302\240E')"

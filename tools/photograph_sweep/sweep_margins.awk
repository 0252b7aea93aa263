# The photograph sweep's margins, from its results.tsv (as sweep_summary.awk
# reads it) and margins.tsv (the slot, then sweep_margins' line of each
# frame, its header line among them): for each failing verdict the frames
# that got it, and for each figure that sweep_margins measures the frame
# nearest its threshold, of all frames and of the frames that pass (where
# no other verdict leaves the figure unjudged), with the --make line of
# each. A not-nv12 figure's verdict is not-nv12 with that looks_like.
# Variables: self (the sweep's path, for --make).

function make_line(key) {
  return sprintf("%s --make %s %s %s %s %s %s %s", self, photo_file[key], variant[key], luma[key],
                 chroma[key], seed[key], key_file[key], size[key])
}

function describe(key,   name) {
  name = key_file[key]; sub(/^cam[01]_/, "", name); sub(/_[0-9]+\.yuv$/, "", name)
  return sprintf("%s %s (%s), %s, luma %s chroma %s", name, size[key], scaling[key], variant[key],
                 luma[key], chroma[key])
}

# Whether a's figure lies nearer the threshold than b's.
function nearer(a, b, holds) { return holds ~ /^>/ ? a + 0 > b + 0 : a + 0 < b + 0 }

FNR == NR {
  key = $1 SUBSEP $8
  photo_file[key] = $2; size[key] = $3; variant[key] = $4; luma[key] = $5; chroma[key] = $6
  seed[key] = $7; key_file[key] = $8; scaling[key] = $9; passed[key] = $10 == "pass"
  n = split($11, failing, " ")
  for (i = 1; i <= n; i++) {
    word = failing[i]
    if (word == "not-nv12" && match($15, /looks_like=[a-z0-9-]+/)) word = word " " substr($15, RSTART + 11, RLENGTH - 11)
    failed[key, word] = 1; fails[word]++
  }
  next
}

# The verdicts (not-nv12's with their looks_like) whose figure is column j.
function verdicts_of(j, keys,   name) {
  name = figure[j]
  if (name == "zero" || name == "constant" || name == "green" || name == "chroma-offset") { keys[1] = name; return 1 }
  if (name == "rgb24/raw12") { keys[1] = "not-nv12 rgb24"; keys[2] = "not-nv12 raw12"; return 2 }
  keys[1] = "not-nv12 " name
  return 1
}

$2 == "#file" {
  if (columns == 0) {
    columns = NF - 2
    for (j = 3; j <= NF; j++) {
      split($j, part, " ")
      figure[j] = part[1]; holds[j] = part[2]; threshold[j] = part[3]
      nkeys[j] = verdicts_of(j, keys)
      for (i = 1; i <= nkeys[j]; i++) { verdict_key[j, i] = keys[i]; measured[keys[i]] = 1 }
    }
  }
  next
}

{
  key = $1 SUBSEP $2
  frames++
  for (j = 3; j <= NF; j++) {
    if ($j == -1) continue
    if (!(j in worst) || nearer($j, worst[j], holds[j])) { worst[j] = $j; worst_key[j] = key }
    if (passed[key] && (!(j in passing_worst) || nearer($j, passing_worst[j], holds[j]))) {
      passing_worst[j] = $j; passing_key[j] = key
    }
  }
}

END {
  printf "\nMargins of the failing verdicts over %d frames measured\n", frames
  printf "(sweep_margins: figures measured from outside the checker, over the rows it samples, against its thresholds)\n"
  for (j = 3; j < 3 + columns; j++) {
    got = 0; names = ""
    for (i = 1; i <= nkeys[j]; i++) { got += fails[verdict_key[j, i]]; names = names (i > 1 ? " or " : "") verdict_key[j, i] }
    printf "  %s, figure %s (the verdict at %s %s): %d frames fail it\n", names, figure[j], holds[j], threshold[j], got
    if (j in worst) {
      printf "    nearest of all: %s, %s\n      %s\n", worst[j], describe(worst_key[j]), make_line(worst_key[j])
    }
    if ((j in passing_worst) && passing_key[j] != worst_key[j]) {
      printf "    nearest of the frames that pass: %s, %s\n      %s\n", passing_worst[j],
             describe(passing_key[j]), make_line(passing_key[j])
    }
  }
  printf "  Not measured from outside (the frames that fail each, no figure):\n"
  for (word in fails) {
    if (!(word in measured)) printf "    %s: %d frames\n", word, fails[word]
  }
}

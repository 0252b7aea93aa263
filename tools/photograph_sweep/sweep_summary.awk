# The photograph sweep's summary of its results.tsv (a frame a line: slot,
# photograph, variant, luma and chroma sigma, seed, file, pass or FAIL,
# failing verdicts, warnings, luma mean, the checker's line): a table of
# the frames with each verdict by variant, where the false ones sit in
# noise, and each false one with the command that remakes it.
#
# False: a failure; a warning not in ALLOWED (the environment's, words
# apart by spaces); and a cam1 of one sensor read twice (view0+0) without
# near-identical, which is "miss near-identical" in the table.
# Variables: title, seconds, checker, self (the sweep's path, for --make).

function kind(variant,   range, t, q) {
  range = variant; sub(/\/.*/, "", range)
  t = variant; sub(/^[a-z]+\//, "", t)
  if (t ~ /^view0\+/) t = "one sensor twice"
  else if (t ~ /^view/) t = "stereo"
  else if (t ~ /libjpeg/) { q = t; sub(/.*jpeg/, "", q); t = (q + 0 <= 10) ? "libjpeg q<=10" : "libjpeg q>10" }
  else if (t ~ /jpeg/) { q = t; sub(/.*jpeg/, "", q); t = (q + 0 <= 10) ? "mjpeg q:v<=10" : "mjpeg q:v>10" }
  else if (t ~ /^over/) t = "over " substr(t, 5)
  else if (t ~ /^blur/) t = "blurred"
  return t " " range
}

function sort_keys(from, to,   n, k, i, j, t) {
  n = 0
  for (k in from) to[++n] = k
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (to[j] < to[i]) { t = to[i]; to[i] = to[j]; to[j] = t }
  return n
}

# Where in noise a false verdict sits, by photograph and variant.
function note_where(key, photo, k, luma, chroma,   g) {
  g = key " on " photo ", " k
  if (!(g in seen)) { lo_l[g] = hi_l[g] = luma; lo_c[g] = hi_c[g] = chroma }
  if (luma + 0 < lo_l[g] + 0) lo_l[g] = luma
  if (luma + 0 > hi_l[g] + 0) hi_l[g] = luma
  if (chroma + 0 < lo_c[g] + 0) lo_c[g] = chroma
  if (chroma + 0 > hi_c[g] + 0) hi_c[g] = chroma
  seen[g]++
}

function figures(low, high) { return low == high ? low : low "-" high }

BEGIN {
  n = split(ENVIRON["ALLOWED"], words, " ")
  for (i = 1; i <= n; i++) allowed[words[i]] = 1
}

{
  k = kind($3); tried[k]++; total++
  photo = $2; sub(/.*\//, "", photo); sub(/\.jpg$/, "", photo)
  bad = 0
  nv = split($9 " " $10, found, " ")
  for (i = 1; i <= nv; i++) {
    word = found[i]
    failing = index(" " $9 " ", " " word " ") > 0
    key = (failing ? "FAIL " : "warn ") word
    count[key, k]++; verdicts[key] = 1
    if (failing || !(word in allowed) && !(k ~ /^one sensor twice/ && word == "near-identical")) {
      bad = 1
      note_where(key, photo, k, $4, $5)
    }
  }
  if ($8 != "pass" && $9 == "") { bad = 1; count["not judged", k]++; verdicts["not judged"] = 1 }
  if (k ~ /^one sensor twice/ && $7 ~ /^cam1_/ && index(" " $10 " ", " near-identical ") == 0) {
    bad = 1; count["miss near-identical", k]++; verdicts["miss near-identical"] = 1
    note_where("miss near-identical", photo, k, $4, $5)
  }
  if (bad) {
    false_count++
    said = $12; sub(/^[^;]*; [^;]*; [^;]*; [^;]*; [^;]*;? ?/, "", said)
    list[false_count] = sprintf("%-14s %-22s %-4s luma %-4s chroma %-4s seed %-6s %s%s%s%s", photo, $3, $8,
                                $4, $5, $6, $9, ($9 != "" && $10 != "") ? ", warns " : "", $10,
                                said != "" ? "\n    " substr(said, 1, 240) : "")
    how[false_count] = sprintf("%s --make %s %s %s %s %s %s", self, $2, $3, $4, $5, $6, $7)
  }
}

END {
  printf "%s: %d frames in %d s, checker %s\n\n", title, total, seconds, checker
  nk = sort_keys(tried, kinds)
  nvd = sort_keys(verdicts, columns)
  printf "%-30s", "variant (frames)"
  for (j = 1; j <= nvd; j++) printf " %s", columns[j]
  printf "\n"
  for (i = 1; i <= nk; i++) {
    printf "%-30s", kinds[i] " (" tried[kinds[i]] ")"
    for (j = 1; j <= nvd; j++) {
      width = length(columns[j])
      printf " %" width "s", (columns[j], kinds[i]) in count ? count[columns[j], kinds[i]] : "."
    }
    printf "\n"
  }
  printf "\nWhere the false ones sit: verdict on photograph, variant: frames (luma sigma, chroma sigma)\n"
  nw = sort_keys(seen, places)
  for (i = 1; i <= nw; i++) {
    g = places[i]
    printf "  %s: %d (luma %s, chroma %s)\n", g, seen[g], figures(lo_l[g], hi_l[g]), figures(lo_c[g], hi_c[g])
  }
  printf "\n%d false verdicts (a failure, a warning not in \"%s\", or one sensor read twice not warned of) of %d frames\n",
         false_count, ENVIRON["ALLOWED"], total
  for (i = 1; i <= false_count; i++) printf "%s\n    %s\n", list[i], how[i]
}

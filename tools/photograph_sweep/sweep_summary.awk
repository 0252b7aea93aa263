# The photograph sweep's summary of its results.tsv (a frame a line: slot,
# photograph, size, variant, luma and chroma sigma, seed, file, how the
# photograph was scaled (own, down, up), pass or FAIL, failing verdicts,
# warnings, luma mean, the checker's line, details from its JSON): a table
# of the frames with each verdict by variant (not-nv12 by its looks_like),
# the false verdicts by recipe and by how the photograph was scaled, with
# a frame of each to remake, where the false ones sit in noise, and each
# false one with the command that remakes it (both frames, and the check,
# for a pair's second frame).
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
  else if (t ~ /^overlap/) t = "overlapping views"
  else if (t ~ /libjpeg/) { q = t; sub(/.*jpeg/, "", q); t = (q + 0 <= 10) ? "libjpeg q<=10" : "libjpeg q>10" }
  else if (t ~ /jpeg/) { q = t; sub(/.*jpeg/, "", q); t = (q + 0 <= 10) ? "mjpeg q:v<=10" : "mjpeg q:v>10" }
  else if (t ~ /^over/) t = "over " substr(t, 5)
  else if (t ~ /^dim/) t = "low light"
  else if (t ~ /^blur/) t = "blurred"
  else if (t ~ /^vblur/) t = "vertical motion blur"
  else if (t ~ /^dblur/) t = "diagonal motion blur"
  else if (t ~ /^shake/) t = "shake"
  else if (t ~ /^flicker50/) t = "flicker 50 Hz"
  else if (t ~ /^flicker60/) t = "flicker 60 Hz"
  else if (t ~ /^monitor/) t = "monitor stripes"
  else if (t ~ /^vignette/) t = "lens shading"
  else if (t == "mono") t = "monochrome"
  return t " " range
}

function sort_keys(from, to,   n, k, i, j, t) {
  n = 0
  for (k in from) to[++n] = k
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (to[j] < to[i]) { t = to[i]; to[i] = to[j]; to[j] = t }
  return n
}

# Where in noise a false verdict sits, by photograph, size and variant.
function note_where(key, photo, k, luma, chroma,   g) {
  g = key " on " photo " " $3 " (" $9 "), " k
  if (!(g in seen)) { lo_l[g] = hi_l[g] = luma; lo_c[g] = hi_c[g] = chroma }
  if (luma + 0 < lo_l[g] + 0) lo_l[g] = luma
  if (luma + 0 > hi_l[g] + 0) hi_l[g] = luma
  if (chroma + 0 < lo_c[g] + 0) lo_c[g] = chroma
  if (chroma + 0 > hi_c[g] + 0) hi_c[g] = chroma
  seen[g]++
  by_scaling[key, $9]++
  recipe = k; sub(/ [a-z]+$/, "", recipe)
  by_recipe[key, recipe]++; by_recipe_scaling[key, recipe, $9]++
  if (!((key, recipe) in example)) { example[key, recipe] = remake(); examples[key SUBSEP recipe] = 1 }
}

function figures(low, high) { return low == high ? low : low "-" high }

function make_line(photo_file, size, variant, luma, chroma, seed, file) {
  return sprintf("%s --make %s %s %s %s %s %s %s", self, photo_file, variant, luma, chroma, seed, file, size)
}

# This frame's --make line; for a pair's second frame also its first's and
# the check of the two.
function remake(   line) {
  line = make_line($2, $3, $4, $5, $6, $7, $8)
  if ($8 ~ /^cam1_/ && previous_file ~ /^cam0_/)
    line = previous_make "\n    " line "\n    dual_mipi_min_check --size " $3 " " previous_file " " $8
  return line
}

BEGIN {
  n = split(ENVIRON["ALLOWED"], words, " ")
  for (i = 1; i <= n; i++) allowed[words[i]] = 1
}

{
  k = kind($4); tried[k]++; total++
  sizes[$9]++
  photo = $8; sub(/^cam[01]_/, "", photo); sub(/_[0-9]+\.yuv$/, "", photo)
  bad = 0
  nv = split($11 " " $12, found, " ")
  for (i = 1; i <= nv; i++) {
    word = found[i]
    failing = index(" " $11 " ", " " word " ") > 0
    key = (failing ? "FAIL " : "warn ") word
    if (word == "not-nv12" && match($15, /looks_like=[a-z0-9-]+/)) key = key " " substr($15, RSTART + 11, RLENGTH - 11)
    count[key, k]++; verdicts[key] = 1
    if (failing || !(word in allowed) && !(k ~ /^one sensor twice/ && word == "near-identical")) {
      bad = 1
      note_where(key, photo, k, $5, $6)
    }
  }
  if ($10 != "pass" && $11 == "") { bad = 1; count["not judged", k]++; verdicts["not judged"] = 1 }
  if (k ~ /^one sensor twice/ && $8 ~ /^cam1_/ && index(" " $12 " ", " near-identical ") == 0) {
    bad = 1; count["miss near-identical", k]++; verdicts["miss near-identical"] = 1
    note_where("miss near-identical", photo, k, $5, $6)
  }
  if (bad) {
    false_count++
    said = $14; sub(/^[^;]*; [^;]*; [^;]*; [^;]*; [^;]*;? ?/, "", said)
    list[false_count] = sprintf("%-14s %-9s %-4s %-24s %-4s luma %-4s chroma %-4s seed %-7s %s%s%s%s%s", photo, $3, $9,
                                $4, $10, $5, $6, $7, $11, ($11 != "" && $12 != "") ? ", warns " : "", $12,
                                $15 != "" ? " (" $15 ")" : "",
                                said != "" ? "\n    " substr(said, 1, 240) : "")
    how[false_count] = remake()
  }
  previous_file = $8
  previous_make = make_line($2, $3, $4, $5, $6, $7, $8)
}

END {
  printf "%s: %d frames in %d s, checker %s\n", title, total, seconds, checker
  printf "sizes: %d at the photograph's own, %d scaled down, %d scaled up\n\n", sizes["own"], sizes["down"], sizes["up"]
  nk = sort_keys(tried, kinds)
  nvd = sort_keys(verdicts, columns)
  printf "%-34s", "variant (frames)"
  for (j = 1; j <= nvd; j++) printf " %s", columns[j]
  printf "\n"
  for (i = 1; i <= nk; i++) {
    printf "%-34s", kinds[i] " (" tried[kinds[i]] ")"
    for (j = 1; j <= nvd; j++) {
      width = length(columns[j])
      printf " %" width "s", (columns[j], kinds[i]) in count ? count[columns[j], kinds[i]] : "."
    }
    printf "\n"
  }
  printf "\nFalse verdicts by verdict and recipe, each with the frames at the photograph's own size, scaled\n"
  printf "down and scaled up to the frame, and a frame to remake (both frames and the check for a pair)\n"
  nf = 0
  for (g in seen) { split(g, parts, " on "); false_keys[parts[1]] = 1 }
  nf = sort_keys(false_keys, false_sorted)
  ne = sort_keys(examples, example_keys)
  for (i = 1; i <= nf; i++) {
    key = false_sorted[i]
    printf "  %s: own %d, down %d, up %d\n", key, by_scaling[key, "own"], by_scaling[key, "down"], by_scaling[key, "up"]
    for (j = 1; j <= ne; j++) {
      split(example_keys[j], parts, SUBSEP)
      if (parts[1] != key) continue
      recipe = parts[2]
      printf "    %s: %d (own %d, down %d, up %d)\n      %s\n", recipe, by_recipe[key, recipe],
             by_recipe_scaling[key, recipe, "own"], by_recipe_scaling[key, recipe, "down"],
             by_recipe_scaling[key, recipe, "up"], example[key, recipe]
    }
  }
  printf "\nWhere the false ones sit: verdict on photograph size (scaled), variant: frames (luma sigma, chroma sigma)\n"
  nw = sort_keys(seen, places)
  for (i = 1; i <= nw; i++) {
    g = places[i]
    printf "  %s: %d (luma %s, chroma %s)\n", g, seen[g], figures(lo_l[g], hi_l[g]), figures(lo_c[g], hi_c[g])
  }
  printf "\n%d false verdicts (a failure, a warning not in \"%s\", or one sensor read twice not warned of) of %d frames\n",
         false_count, ENVIRON["ALLOWED"], total
  for (i = 1; i <= false_count; i++) printf "%s\n    %s\n", list[i], how[i]
}

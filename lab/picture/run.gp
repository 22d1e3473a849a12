# Draws the picture of a run from what mlqlab writes before this script on gnuplot's standard
# input: the run's sizes as variables and its data as inline blocks ($jobs, $served, $queued,
# $refused, $serving, $idle, $queues). Above, one row per job from its offer to its service, and
# the dispatches below the rows; beneath, one strip per queue that ever holds a job, with its
# length after each tick. The SVG goes to standard output and scales to the window showing it.
#
# Every size and font is given, so that the same data give the same bytes. Each class has a hue
# and a marker shape of its own, so that classes stay apart in greyscale too; within a class,
# each level has its own lightness (level 1 lightest, three in turn) and dashes. Every colour is
# dark enough to stand out on white (a contrast of 3:1 or more), and a class's level keeps its
# colour whatever the number of levels. What became of a job is told by shape: a bar, an arrow,
# a mark for each reason of a refusal. Only the data that are there are plotted, so that an empty
# block (no refusal, no queue ever holding a job) draws quietly.

# The colours, three levels a class in turn, level 1 first; class 0 is a kind with no route.
array tones[13] = [0x2D8AFF, 0x1F5EBD, 0x143D7B, \
                   0xDB6D00, 0x994C00, 0x643200, \
                   0xF043B4, 0xA92F7E, 0x6F1F54, \
                   0x2BA03B, 0x1E6F29, 0x14491B, \
                   0xB82A1C]
shade(c, l) = c == 0 ? tones[13] : tones[3 * (int(c) - 1) + (int(l) - 1) % 3 + 1]
dashes(l) = (int(l) - 1) % 5 + 1
# A class's marker: a circle, a square, a diamond, a pentagon.
class_marker(c) = word("7 5 13 15", int(c)) + 0
outline = "#222222"

# The refusals' marks: a queue full, a kind with no route, a level the scenario does not have.
full_mark = 2
no_route_mark = 3
no_level_mark = 10

# The strips reach up to the capacity when that is near the longest queue; it is drawn only
# then.
panel_top = capacity >= 0 && capacity <= longest + 4 ? capacity : longest
capacity_shown = capacity >= 0 && capacity <= panel_top
strip_scale = 0.75 / (panel_top > 0 ? panel_top : 1)

# The labels of the jobs lie left of the timeline, as wide as the longest of them. Rows are
# 13 to 19 pixels high: smaller with more jobs, down to what keeps a 10-pixel label readable,
# then the picture grows. Ticks are at least 7 pixels apart: the picture widens with the ticks.
fitted = 900.0 / (ticks + 1.6)
row = fitted >= 19 ? 19 : (fitted <= 13 ? 13 : fitted)
label_font = row >= 17 ? 12 : (row >= 15 ? 11 : 10)
left_px = label_chars * 0.6 * label_font + 30
right = 0.975
width = int((left_px + 7 * (ticks + 1.1)) / right) + 1
width = width < 880 ? 880 : width
left = left_px / width
tick_px = width * (right - left) / (ticks + 1.1)
digits = strlen(sprintf("%d", ticks - 1))
needed = digits * 7 + 12
step = tick_px >= needed ? 1 : (2 * tick_px >= needed ? 2 : (5 * tick_px >= needed ? 5 : \
       (10 * tick_px >= needed ? 10 : (20 * tick_px >= needed ? 20 : 50))))
dispatch_size = tick_px >= 9 ? 0.9 : tick_px / 10.0

# The title, whole, in lines that fit the width, broken after a comma or a space.
title_chars = int(width * 0.92 / 7.5)
wrapped = ""
rest = title
while (strlen(rest) > title_chars) {
    cut = title_chars
    while (cut > 1 && rest[cut:cut] ne "," && rest[cut:cut] ne " ") {
        cut = cut - 1
    }
    cut = cut > 1 ? cut : title_chars
    wrapped = wrapped . rest[1:cut] . "\n"
    rest = rest[cut + 1:]
}
wrapped = wrapped . rest
title_lines = 1
do for [i = 1:strlen(wrapped)] {
    title_lines = title_lines + (wrapped[i:i] eq "\n" ? 1 : 0)
}

# The key: one entry for each class and level the run uses, then the shapes that the run
# shows, filled column by column.
key_entries = words(used_classes) + (served_count > 0) + (queued_count > 0) + (full_count > 0) + \
    (no_route_count > 0) + (no_level_count > 0) + (serving_count > 0) + (idle_count > 0) + \
    (capacity_shown && queue_count > 0)
key_columns = int((width - 40) / 330)
key_rows = int((key_entries + key_columns - 1) / key_columns)

# Heights in pixels: the title and key, the timeline (its rows and the dispatches' band), the
# gap with its tick labels, the strips of the queues, and the labels below them.
strip_px = queue_count == 0 ? 60 : (queue_count <= 4 ? 40 : (queue_count <= 8 ? 30 : 24))
top_px = 24 + 18 * title_lines + 20 * key_rows
gap_px = 70
panel_px = queue_count == 0 ? 60 : strip_px * queue_count
bottom_px = 56
timeline_px = row * (ticks + 1.6)  # the rows of the yrange below
height = int(top_px + timeline_px + gap_px + panel_px + bottom_px)
at(px) = 1.0 - px / (1.0 * height)   # a height from the top, as a fraction of the screen
label_font_spec = sprintf(",%d", label_font)

set encoding utf8
set terminal svg size width,height dynamic font "Arial,12" background "white" name "mlq_run"

right_edge = ticks + 0.4  # where the arrows of the jobs still queued end
open_end = ticks - 0.4    # where their bars end
mark = tick_px >= 15 ? 0.2 : 3.0 / tick_px  # half the width of a job served on the tick it
                                          # came: 3 pixels at least
half = 0.3                # half the height of a bar
band = ticks + 0.45       # the row of the dispatches' marks, below the last job

set multiplot title wrapped noenhanced font ",14"
set lmargin at screen left
set rmargin at screen right
set xrange [-0.7:right_edge]
set xtics 0, step, ticks - 1 scale 0.6, 0 nomirror font ",11"
set border 3 lc rgb outline

# The timeline, job 0 at the top.
set tmargin at screen at(top_px)
set bmargin at screen at(top_px + timeline_px)
set yrange [ticks + 1:-0.6]
set ytics scale 0 nomirror font label_font_spec
set key at screen 0.5, at(16 + 18 * title_lines) center top vertical maxrows key_rows \
    maxcols key_columns \
    samplen 2.5 spacing 1.25 width 2 font ",12" noenhanced
set xlabel "tick" offset 0,0.5
timeline = '$jobs using (NaN):1:ytic(4) notitle'
if (serving_count > 0) {
    timeline = timeline . ', $serving using 1:(band - 0.4):(0):(-0.2 - band) with vectors ' . \
        'nohead lw 1 dt (2,4) lc rgb "#AAAAAA" notitle, ' . \
        '$serving using 1:(band) with points pt 9 ps dispatch_size lc rgb outline notitle'
}
if (idle_count > 0) {
    timeline = timeline . ', $idle using 1:(band) with points pt 8 ps dispatch_size lw 1.5 ' . \
        'lc rgb outline notitle'
}
if (served_count > 0) {
    timeline = timeline . ', $served using (($4+$5)/2):1:(($5-$4)/2+($4==$5?mark:0)):(half):' . \
        '(shade($2,$3)) with boxxyerror fs solid 1 border lc rgb outline lc rgb variable ' . \
        'dt solid notitle, ' . \
        '$served using (($4+$5)/2):1:(class_marker($2)) with points pt variable ps 0.7 ' . \
        'lc rgb "white" notitle'
}
if (queued_count > 0) {
    timeline = timeline . ', $queued using (($4+open_end)/2):1:((open_end-$4)/2):(half):' . \
        '(shade($2,$3)) with boxxyerror fs solid 1 border lc rgb outline lc rgb variable ' . \
        'dt solid notitle, ' . \
        '$queued using (open_end):1:(right_edge-open_end):(0):(shade($2,$3)) with vectors ' . \
        'head filled size 0.4,25 lw 2.5 lc rgb variable dt solid notitle, ' . \
        '$queued using (($4+open_end)/2):1:(class_marker($2)) with points pt variable ps 0.7 ' . \
        'lc rgb "white" notitle'
}
if (full_count > 0) {
    timeline = timeline . ', $refused using 4:($5 == 1 ? $1 : NaN):(shade($2,$3)) with points ' . \
        'pt full_mark ps 1.3 lw 2.5 lc rgb variable dt solid notitle'
}
if (no_route_count > 0) {
    timeline = timeline . ', $refused using 4:($5 == 2 ? $1 : NaN) with points ' . \
        'pt no_route_mark ps 1.3 lw 2 lc rgb shade(0, 0) dt solid notitle'
}
if (no_level_count > 0) {
    timeline = timeline . ', $refused using 4:($5 == 3 ? $1 : NaN) with points ' . \
        'pt no_level_mark ps 1.2 lw 2 lc rgb outline dt solid notitle'
}
# The key's entries: a class and level by its colour, its class's marker and its level's dashes,
# as its queue's strip and its jobs' bars show them.
if (words(used_classes) > 0) {
    timeline = timeline . ', for [i=1:words(used_classes)] NaN with linespoints ' . \
        'lc rgb shade(word(used_classes, i) + 0, word(used_levels, i) + 0) ' . \
        'dt dashes(word(used_levels, i)) pt class_marker(word(used_classes, i)) lw 3 ps 1 ' . \
        'title sprintf("class %s level %s", word(used_classes, i), word(used_levels, i))'
}
if (served_count > 0) {
    timeline = timeline . ', NaN with boxes fs empty border lc rgb outline lc rgb outline ' . \
        'dt solid title "from offer to service"'
}
if (queued_count > 0) {
    timeline = timeline . ', NaN with vectors head filled size 0.4,25 lw 2.5 dt solid ' . \
        'lc rgb outline title "still queued at the end"'
}
if (full_count > 0) {
    timeline = timeline . ', NaN with points pt full_mark ps 1.3 lw 2.5 lc rgb outline ' . \
        'title "refused: " . full_word'
}
if (no_route_count > 0) {
    timeline = timeline . ', NaN with points pt no_route_mark ps 1.3 lw 2 lc rgb shade(0, 0) ' . \
        'title "refused: " . no_route_word'
}
if (no_level_count > 0) {
    timeline = timeline . ', NaN with points pt no_level_mark ps 1.2 lw 2 lc rgb outline ' . \
        'title "refused: " . no_level_word'
}
if (serving_count > 0) {
    timeline = timeline . ', NaN with points pt 9 ps 0.9 lc rgb outline ' . \
        'title "a dispatch serves a job"'
}
if (idle_count > 0) {
    timeline = timeline . ', NaN with points pt 8 ps 0.9 lw 1.5 lc rgb outline ' . \
        'title "a dispatch finds every queue empty"'
}
if (capacity_shown && queue_count > 0) {
    timeline = timeline . ', NaN with lines lw 1.5 dt (6,3) lc rgb outline ' . \
        'title sprintf("capacity (%d)", capacity)'
}
eval 'plot ' . timeline

# The queues, on the same ticks, a strip each, the first at the top; each strip is 0 to
# panel_top jobs high, its bars the length after each tick.
unset key
base(q) = queue_count - q
strip(q) = sprintf("class %s level %s", word(queue_classes, q), word(queue_levels, q))
set tmargin at screen at(top_px + timeline_px + gap_px)
set bmargin at screen at(top_px + timeline_px + gap_px + panel_px)
set yrange [-0.1:(queue_count > 0 ? queue_count : 1)]
set xlabel sprintf("tick     (each strip: a queue's length, 0 to %d jobs, once the tick's " . \
    "offer and service are done)", panel_top) offset 0,0.5
if (queue_count == 0) {
    set xlabel "tick" offset 0,0.5
    unset ytics
    set label 1 "no queue held a job after any tick" at graph 0.5, 0.6 center font ",12"
    plot 0 with lines lw 1 lc rgb "#BBBBBB" notitle
} else {
    tics = ""
    do for [q = 1:queue_count] {
        tics = tics . sprintf('%s"%s" %g', q == 1 ? "" : ", ", strip(q), base(q) + 0.4)
    }
    eval 'set ytics scale 0 nomirror font ",11" (' . tics . ')'
    panel = 'for [q=1:queue_count] base(q) with lines lw 1 lc rgb "#BBBBBB" notitle, ' . \
        'for [q=1:queue_count] $queues index (q-1) using 1:($2 > 0 ? ' . \
        'base(q) + $2 * strip_scale / 2 : NaN):(0.5):($2 * strip_scale / 2) with boxxyerror ' . \
        'fs solid 1 noborder ' . \
        'lc rgb shade(word(queue_classes, q) + 0, word(queue_levels, q) + 0) ' . \
        'title "queue of " . strip(q)'
    if (capacity_shown) {
        panel = panel . ', for [q=1:queue_count] base(q) + capacity * strip_scale with lines ' . \
            'lw 1.5 dt (6,3) lc rgb outline notitle'
    }
    eval 'plot ' . panel
}
unset multiplot

# Draws the picture of a run from what mlqlab writes before this script on gnuplot's standard
# input: the run's sizes as variables and its data as inline blocks ($jobs, $served, $queued,
# $refused, $serving, $queues). Above, one row per job from its offer to its service; below, the
# length of every queue that ever holds a job after each tick. The SVG goes to standard output.
#
# Every size and font is given, so that the same data give the same bytes. A class has a hue of
# its own; within it, each level has its own lightness (level 1 darkest), and in the queue panel
# its own dashes and marker, so that the levels stay apart in greyscale. What became of a job is
# told by shape: a bar, an arrow, a cross. Only the data that are there are plotted, so that an
# empty block (no refusal, no queue ever holding a job) draws quietly.

# The hue of each class (class 0: jobs whose kind has no route), and its shade for a level: the
# lightness rises with the level, from darker than the hue to lighter than it.
hue(c) = c == 1 ? 0x1F5FB4 : (c == 2 ? 0xE69F00 : (c == 3 ? 0xAA3377 : (c == 4 ? 0x7A7A7A : 0xC0392B)))
part(x, shift) = (int(x) >> shift) & 255
at_level(l) = levels == 1 ? 0.5 : (l - 1.0) / (levels - 1.0)
tone(b, t) = t <= 0.5 ? int(b * (0.45 + 1.1 * t)) : int(b + (255 - b) * (t - 0.5) * 1.1)
shade(c, l) = c == 0 ? hue(0) : \
    (tone(part(hue(c), 16), at_level(l)) << 16) + (tone(part(hue(c), 8), at_level(l)) << 8) + \
    tone(part(hue(c), 0), at_level(l))
dashes(l) = (int(l) - 1) % 5 + 1
marker(l) = word("7 5 9 11 13 15 4 6 8 10", (int(l) - 1) % 10 + 1) + 0

# The queue panel reaches up to the capacity when that is near the longest queue; its line is
# drawn only then.
panel_top = capacity >= 0 && capacity <= longest + 4 ? capacity : longest
capacity_shown = capacity >= 0 && capacity <= panel_top

# The key: one entry for each class and level the run uses, one for jobs with no route, and
# the three shapes, filled column by column, three columns.
key_entries = words(used_classes) + (no_route ? 1 : 0) + 3 + (capacity_shown ? 1 : 0)
key_rows = int((key_entries + 2) / 3)

# Heights in pixels: the title and key, the timeline (one row a job, smaller rows when there are
# many jobs, so that 60 jobs fit 1080 pixels), the gap with its tick labels, the queue panel, and
# the labels below it.
top_px = 46 + 18 * key_rows
gap_px = 70
panel_px = 170
bottom_px = 52
fixed_px = top_px + gap_px + panel_px + bottom_px
fitted = (1080.0 - fixed_px) / (ticks + 0.8)
row = fitted >= 19 ? 19 : (fitted <= 8 ? 8 : fitted)
timeline_px = row * (ticks + 0.8)
height = int(top_px + timeline_px + gap_px + panel_px + bottom_px)
width = 830
at(px) = 1.0 - px / (1.0 * height)   # a height from the top, as a fraction of the screen
label_font = row >= 15 ? 11 : (row >= 11 ? 9 : 7)
label_font_spec = sprintf(",%d", label_font)

set encoding utf8
set terminal svg size width,height fixed font "Arial,12" background "white" name "mlq_run"

right_edge = ticks + 0.4  # where the arrows of the jobs still queued end
open_end = ticks - 0.4    # where their bars end
mark = 0.2                # half the width of a job served on the tick it came
half = 0.3                # half the height of a bar
outline = "#222222"

# The labels of the jobs lie left of the timeline, as wide as the longest of them; tick numbers
# are thinned to every 1, 2, 5, 10, 20 or 50 ticks, so that they never run together.
left = (label_chars * 0.62 * label_font + 26) / width
right = 0.975
tick_px = width * (right - left) / (ticks + 1.1)
digits = strlen(sprintf("%d", ticks - 1))
needed = digits * 7 + 12
step = tick_px >= needed ? 1 : (2 * tick_px >= needed ? 2 : (5 * tick_px >= needed ? 5 : \
       (10 * tick_px >= needed ? 10 : (20 * tick_px >= needed ? 20 : 50))))

set multiplot title title font ",13"
set lmargin at screen left
set rmargin at screen right
set xrange [-0.7:right_edge]
set xtics 0, step, ticks - 1 scale 0.6, 0 nomirror font ",10"
set border 3 lc rgb outline

# The timeline, job 0 at the top.
set tmargin at screen at(top_px)
set bmargin at screen at(top_px + timeline_px)
set yrange [ticks + 0.2:-0.6]
set ytics scale 0 nomirror font label_font_spec
set key at screen 0.5, at(34) center top vertical maxrows key_rows samplen 2.5 spacing 1.2 \
    width 1 font ",11"
set xlabel "tick     (\342\226\262 the dispatcher serves one job)" offset 0,0.5
timeline = 'plot $serving using 1:(ticks - 0.5):(0):(-0.1 - ticks) with vectors nohead ' . \
    'lw 1 dt (2,4) lc rgb "#AAAAAA" notitle, ' . \
    '$serving using 1:(ticks - 0.15) with points pt 9 ps 0.9 lc rgb outline notitle, ' . \
    '$jobs using (NaN):1:ytic(4) notitle'
if (served_count > 0) {
    timeline = timeline . ', $served using (($4+$5)/2):1:(($5-$4)/2+($4==$5?mark:0)):(half):' . \
        '(shade($2,$3)) with boxxyerror fs solid 1 border lc rgb outline lc rgb variable ' . \
        'dt solid notitle'
}
if (queued_count > 0) {
    timeline = timeline . ', $queued using (($4+open_end)/2):1:((open_end-$4)/2):(half):' . \
        '(shade($2,$3)) with boxxyerror fs solid 1 border lc rgb outline lc rgb variable ' . \
        'dt solid notitle, ' . \
        '$queued using (open_end):1:(right_edge-open_end):(0):(shade($2,$3)) with vectors ' . \
        'head filled size 0.4,25 lw 2.5 lc rgb variable dt solid notitle'
}
if (refused_count > 0) {
    timeline = timeline . ', $refused using 4:1:(shade($2,$3)) with points pt 2 ps 1.4 lw 2.5 ' . \
        'lc rgb variable dt solid notitle'
}
# The key's entries, drawn as the queue panel draws a level: its shade, dashes and marker.
if (words(used_classes) > 0) {
    timeline = timeline . ', for [i=1:words(used_classes)] NaN with linespoints ' . \
        'lc rgb shade(word(used_classes, i) + 0, word(used_levels, i) + 0) ' . \
        'dt dashes(word(used_levels, i)) pt marker(word(used_levels, i)) lw 2 ps 0.8 ' . \
        'title sprintf("class %s level %s", word(used_classes, i), word(used_levels, i))'
}
if (no_route) {
    timeline = timeline . ', NaN with points pt 2 ps 1.4 lw 2.5 lc rgb shade(0, 0) ' . \
        'title "no route (refused)"'
}
timeline = timeline . ', NaN with boxes fs empty border lc rgb outline lc rgb outline ' . \
    'dt solid title "from offer to service", ' . \
    'NaN with vectors head filled size 0.4,25 lw 2.5 dt solid lc rgb outline ' . \
    'title "still queued at the end", ' . \
    'NaN with points pt 2 ps 1.4 lw 2.5 lc rgb outline title "refused"'
if (capacity_shown) {
    timeline = timeline . ', NaN with lines lw 7 lc rgb "#DDDDDD" title "capacity"'
}
eval timeline

# The queues, on the same ticks. The key above names their lines; each still has its title in
# the SVG.
unset key
set tmargin at screen at(top_px + timeline_px + gap_px)
set bmargin at screen at(top_px + timeline_px + gap_px + panel_px)
set yrange [0:panel_top + 1.5]
set ytics 0, (panel_top <= 8 ? 1 : ceil(panel_top / 8.0)), panel_top font ",11"
set ylabel "jobs queued" offset 1.5,0
set xlabel "tick     (each queue's length once the tick's offer and service are done)" \
    offset 0,0.5
if (queue_count == 0) {
    set label 1 "no queue held a job after any tick" at graph 0.5, 0.6 center font ",11"
}
panel = 'plot 0 with lines lw 1 lc rgb "#BBBBBB" notitle'
if (capacity_shown) {
    panel = panel . ', capacity with lines lw 7 lc rgb "#DDDDDD" notitle'
}
if (queue_count > 0) {
    panel = panel . ', for [q=1:queue_count] $queues index (q-1) using 1:2 with steps ' . \
        'lc rgb shade(word(queue_classes, q) + 0, word(queue_levels, q) + 0) ' . \
        'dt dashes(word(queue_levels, q)) lw 2 ' . \
        'title sprintf("queue of class %s level %s", word(queue_classes, q), word(queue_levels, q)), ' . \
        'for [q=1:queue_count] $queues index (q-1) using 1:2 with points ' . \
        'lc rgb shade(word(queue_classes, q) + 0, word(queue_levels, q) + 0) ' . \
        'pt marker(word(queue_levels, q)) ps 0.7 notitle'
}
eval panel
unset multiplot

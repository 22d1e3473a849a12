# Draws the picture of a run from what mlqlab writes before this script on gnuplot's standard
# input: the run's sizes, its colours and its data as variables and inline blocks ($jobs,
# $served, $queued, $refused, $serving, $idle, $queues). Above, the key; then one row per job from
# its offer to its service, and the dispatches below the rows; beneath, one strip per queue that
# ever holds a job, with its length after each tick. The SVG goes to standard output and scales
# to the window showing it.
#
# The same jobs under several rules are drawn as a panel each, one below the other, each headed
# by its rule: the input then sets `panels`, and each panel's rule, counts and blocks end in "_1",
# "_2" and so on ($served_2, served_count_2, rule_2), while the counts without a number are all
# the panels' together, for the key. Every panel has the same rows, axis of ticks, strips and
# scale of lengths, so that the panels line up and compare at a glance; there is one key.
#
# Every size and font is given, so that the same data give the same bytes. Each class has a hue
# (tones, four a class, lightest first) and a marker shape of its own, drawn white on its jobs'
# bars. Within a class the levels that the run uses take the class's tones in turn, so that up
# to four are told apart by colour alone; the next ones take the tones again under a white
# hatching of their own, on the bars, the strips and the key alike. What became of a job is
# told by shape: a bar, an arrow, a mark for each reason of a refusal, none of them shaped as a
# dispatch's mark. The key draws each of its samples with the chart's own plots, so that it
# shows exactly what the chart shows. Only the data that are there are plotted, so that an
# empty block (no refusal, no queue ever holding a job) draws quietly.

# One panel unless the input says more; a panel's names end in its suffix.
if (!exists("panels")) {
    panels = 1
}
suffix(p) = panels > 1 ? sprintf("_%d", p) : ""

# The hatchings, gnuplot's fill patterns, drawn white over a tone.
hatchings = "4 5 1 6 7"
outline = "#222222"

# Each class's levels in use, ranked in level order: the rank chooses the tone and the hatching.
array place_rank[4 * levels]
array class_levels_used[4]
do for [i = 1:4 * levels] {
    place_rank[i] = 0
}
do for [c = 1:4] {
    class_levels_used[c] = 0
}
do for [i = 1:words(used_classes)] {
    c = word(used_classes, i) + 0
    place_rank[levels * (c - 1) + word(used_levels, i) + 0] = class_levels_used[c]
    class_levels_used[c] = class_levels_used[c] + 1
}
rank(c, l) = place_rank[levels * (int(c) - 1) + int(l)]
shade(c, l) = tones[4 * (int(c) - 1) + rank(c, l) % 4 + 1]
# 0 for none, else the hatching's place in `hatchings`.
hatching(c, l) = rank(c, l) < 4 ? 0 : (rank(c, l) / 4 - 1) % words(hatchings) + 1
pattern(h) = word(hatchings, h) + 0
# A class's marker: a circle, a square, a diamond, a pentagon.
class_marker(c) = word("7 5 13 15", int(c)) + 0
marker_size = 0.7

# The refusals' marks: a queue full, a kind with no route, a level the scenario does not have;
# the dispatches' marks are triangles, which no refusal uses.
full_mark = 2
no_route_mark = 3
no_level_mark = 1
served_mark = 9
idle_mark = 8

# The strips reach up to the capacity when that is near the longest queue (of any panel); it is
# drawn only then.
strip_top = capacity >= 0 && capacity <= longest + 4 ? capacity : longest
capacity_shown = capacity >= 0 && capacity <= strip_top
strip_scale = 0.75 / (strip_top > 0 ? strip_top : 1)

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
dispatch_size = tick_px >= 9 ? 0.9 : tick_px / 10.0
# Each dispatch that served a job is joined by a line to the end of that job's bar, a fainter
# one where the dispatches are closer than 20 pixels, so that many of them do not cover the
# chart. Every panel dispatches on the same ticks.
dispatches_apart = ticks * tick_px >= 20 * (serving_count + idle_count) / panels
dispatch_line_width = dispatches_apart ? "0.8" : "0.6"
dispatch_line_colour = dispatches_apart ? "#C4C4C4" : "#DCDCDC"

# The tick labels: every `step` ticks from 0, and the last tick, the regular one before it left
# out when the two would touch.
digits = strlen(sprintf("%d", ticks - 1))
needed = digits * 7 + 12
step = tick_px >= needed ? 1 : (2 * tick_px >= needed ? 2 : (5 * tick_px >= needed ? 5 : \
       (10 * tick_px >= needed ? 10 : (20 * tick_px >= needed ? 20 : 50))))
last_tick = ticks - 1
last_regular = int(last_tick / step) * step
last_regular = last_regular < last_tick && (last_tick - last_regular) * tick_px < needed ? \
    last_regular - step : last_regular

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

# The key: one entry for each class and level the run uses, then the shapes that the run shows,
# filled column by column; the refusals stay together in one column.
class_entries = words(used_classes)
refusal_entries = (full_count > 0) + (no_route_count > 0) + (no_level_count > 0)
refusal_first = class_entries + (served_count > 0) + (queued_count > 0)
key_entries = refusal_first + refusal_entries + (serving_count > 0) + (idle_count > 0) + \
    (capacity_shown && queue_count > 0)
key_column_px = 330
key_columns = int((width - 40) / key_column_px)
key_rows = int((key_entries + key_columns - 1) / key_columns)
key_pad(rows) = refusal_entries > 1 && refusal_first % rows + refusal_entries > rows ? \
    rows - refusal_first % rows : 0
while (key_rows < refusal_entries || key_entries + key_pad(key_rows) > key_rows * key_columns) {
    key_rows = key_rows + 1
}
key_rows = key_rows < 1 ? 1 : key_rows
key_pad_now = key_pad(key_rows)
key_slots = key_entries + key_pad_now
key_columns_used = int((key_slots + key_rows - 1) / key_rows)
key_left = (width - key_columns_used * key_column_px) / 2.0
# Where entry e (0 first) is: its column and row; its text ends at key_text_x, its sample
# spans key_sample_px from key_sample_x.
key_slot(e) = e < refusal_first ? e : e + key_pad_now
key_column(e) = int(key_slot(e) / key_rows)
key_row(e) = key_slot(e) % key_rows
key_sample_px = 40
key_text_x(e) = key_left + key_column(e) * key_column_px + key_column_px - key_sample_px - 24
key_sample_x(e) = key_text_x(e) + 12
key_row_px = 20

# Heights in pixels: the title and key; then each panel: its heading (when there are several),
# the timeline (its rows and the dispatches' band), the gap with its tick labels, the strips of
# the queues, and the labels below them. Each panel is as high as a picture of one rule would
# make it, rows of 13 to 19 pixels as above, so that every panel reads as well as one alone:
# the picture grows by a panel a rule.
strip_px = queue_count == 0 ? 60 : (queue_count <= 4 ? 40 : (queue_count <= 8 ? 30 : 24))
key_top_px = 14 + 18 * title_lines
top_px = key_top_px + key_row_px * key_rows + 10
heading_px = panels > 1 ? 36 : 0
gap_px = 70
strips_px = queue_count == 0 ? 60 : strip_px * queue_count
bottom_px = 56
timeline_px = row * (ticks + 1.6)  # the rows of the yrange below
panel_px = heading_px + timeline_px + gap_px + strips_px + bottom_px
height = int(top_px + timeline_px + gap_px + strips_px + bottom_px + \
    (panels - 1) * panel_px + panels * heading_px)
at(px) = 1.0 - px / (1.0 * height)   # a height from the top, as a fraction of the screen
# Where panel p's timeline starts, from the top.
timeline_top(p) = top_px + (p - 1) * panel_px + heading_px
label_font_spec = sprintf(",%d", label_font)

set encoding utf8
set terminal svg size width,height dynamic font "Arial,12" background "white" name "mlq_run"

# Along the ticks: a job served is drawn from its offer to its service; one still queued runs to
# run_end, half a tick past the last, and its arrow beyond. A queue's length after a tick is drawn
# from that tick to the next, so that a job's strip starts and ends where its bar does.
run_end = ticks - 0.5
right_edge = ticks + 0.4
half = 0.3                # half the height of a bar
band = ticks + 0.45       # the row of the dispatches' marks, below the last job
# Half the width of a job served on the tick it came: 4 pixels at least, within its tick.
short_half = tick_px >= 20 ? 0.2 : (4.0 / tick_px > 0.45 ? 0.45 : 4.0 / tick_px)
bar_half(wait) = wait > 0 ? wait / 2.0 : short_half
# A bar carries its class's marker only where its colour still shows on both sides of it.
marker_px = 9.0 * marker_size
carries_marker(wait) = 2 * bar_half(wait) * tick_px >= marker_px + 10
strip_end(t) = t >= ticks - 1 ? run_end : t + 1
# The arrow of a job still queued: as long as the room past run_end, 24 pixels at most, its
# head 9 pixels long, or less on a short one.
arrow_px = (right_edge - run_end) * tick_px > 24 ? 24 : (right_edge - run_end) * tick_px
arrow_head_px = arrow_px >= 15 ? 9 : 0.6 * arrow_px
arrow_head = sprintf("head filled size %g,25 lw 2.5 lc rgb outline dt solid", \
    arrow_head_px / tick_px)

$one << EOD
0
EOD
set multiplot title wrapped noenhanced font ",14"

# The key, as a plot of its own in pixels: each entry's samples and text are plots titled with
# the entry, so that the picture names what each sample means.
set lmargin at screen 0
set rmargin at screen 1
set tmargin at screen at(key_top_px)
set bmargin at screen at(key_top_px + key_row_px * key_rows)
set xrange [0:width]
set yrange [key_rows - 0.5:-0.5]
unset border
unset xtics
unset ytics
unset key
key_text(e, text) = sprintf('$one using (%g):(%d):("%s") with labels right font ",12" ' . \
    'tc rgb "black" title "%s"', key_text_x(e), key_row(e), text, text)
key_box = '$one using (%g):(%d):(%g):(%g) with boxxyerror fs solid 1 border lc rgb outline ' . \
    'lw 0.5 lc rgb %d dt solid title "%s"'
key_hatch = '$one using (%g):(%d):(%g):(%g) with boxxyerror fs transparent pattern %d ' . \
    'noborder lc rgb "white" title "%s"'
key_point = '$one using (%g):(%d) with points pt %d ps %g lw %g lc rgb "%s" title "%s"'
key_bar_half = half * row / key_row_px
keyed = ''
e = 0
do for [i = 1:class_entries] {
    c = word(used_classes, i) + 0
    l = word(used_levels, i) + 0
    name = sprintf("class %d level %d", c, l)
    x = key_sample_x(e) + key_sample_px / 2.0
    keyed = keyed . ', ' . key_text(e, name) . ', ' . \
        sprintf(key_box, x, key_row(e), key_sample_px / 2.0, key_bar_half, shade(c, l), name)
    if (hatching(c, l) > 0) {
        keyed = keyed . ', ' . sprintf(key_hatch, x, key_row(e), key_sample_px / 2.0, \
            key_bar_half, pattern(hatching(c, l)), name)
    }
    keyed = keyed . ', ' . sprintf(key_point, x, key_row(e), class_marker(c), marker_size, 1, \
        "white", name)
    e = e + 1
}
if (served_count > 0) {
    name = "from offer to service"
    keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf('$one using (%g):(%d):(%g):(%g) ' . \
        'with boxxyerror fs empty border lc rgb outline lw 0.5 lc rgb outline dt solid ' . \
        'title "%s"', key_sample_x(e) + key_sample_px / 2.0, key_row(e), key_sample_px / 2.0, \
        key_bar_half, name)
    e = e + 1
}
if (queued_count > 0) {
    name = "still queued at the end"
    keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf('$one using (%g):(%d):(%g):(0) ' . \
        'with vectors head filled size %g,25 lw 2.5 lc rgb outline dt solid title "%s"', \
        key_sample_x(e) + key_sample_px - arrow_px, key_row(e), arrow_px, arrow_head_px, name)
    e = e + 1
}
do for [reason = 1:3] {
    if ((reason == 1 ? full_count : (reason == 2 ? no_route_count : no_level_count)) > 0) {
        name = "refused: " . (reason == 1 ? full_word : (reason == 2 ? no_route_word : \
            no_level_word))
        keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf(key_point, \
            key_sample_x(e) + key_sample_px / 2.0, key_row(e), \
            reason == 1 ? full_mark : (reason == 2 ? no_route_mark : no_level_mark), \
            reason == 3 ? 1.4 : 1.3, reason == 1 ? 2.5 : 2, \
            reason == 2 ? sprintf("#%06X", refusal_tone) : outline, name)
        e = e + 1
    }
}
if (serving_count > 0) {
    name = "a dispatch serves a job"
    keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf('$one using (%g):(%d):(0):' . \
        '(-0.5) with vectors nohead lw %s dt solid lc rgb "%s" title "%s"', \
        key_sample_x(e) + key_sample_px / 2.0, key_row(e), dispatch_line_width, \
        dispatch_line_colour, name) . ', ' . sprintf(key_point, \
        key_sample_x(e) + key_sample_px / 2.0, key_row(e), served_mark, dispatch_size, 1, \
        outline, name)
    e = e + 1
}
if (idle_count > 0) {
    name = "a dispatch finds every queue empty"
    keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf(key_point, \
        key_sample_x(e) + key_sample_px / 2.0, key_row(e), idle_mark, dispatch_size, 1.5, \
        outline, name)
    e = e + 1
}
if (capacity_shown && queue_count > 0) {
    name = sprintf("capacity (%d)", capacity)
    keyed = keyed . ', ' . key_text(e, name) . ', ' . sprintf('$one using (%g):(%d):(%g):(0) ' . \
        'with vectors nohead lw 1.5 dt (6,3) lc rgb outline title "%s"', key_sample_x(e), \
        key_row(e), key_sample_px, name)
    e = e + 1
}
eval 'plot NaN notitle' . keyed

set lmargin at screen left
set rmargin at screen right
set xrange [-0.7:right_edge]
set xtics 0, step, last_regular scale 0.6, 0 nomirror font ",11"
if (last_regular < last_tick) {
    set xtics add (sprintf("%d", last_tick) last_tick)
}
# The axis of ticks ends at the last tick.
set border 2 lc rgb outline
set arrow 1 from graph 0, graph 0 to first last_tick, graph 0 nohead lc rgb outline lw 1 front

# The queues' strips: one a queue, the first at the top, in every panel alike.
base(q) = queue_count - q
strip(q) = sprintf("class %s level %s", word(queue_classes, q), word(queue_levels, q))
strip_class(q) = word(queue_classes, q) + 0
strip_level(q) = word(queue_levels, q) + 0

do for [p = 1:panels] {
    # This panel's blocks, and its counts: only the data that are there are plotted.
    S = suffix(p)
    here_served = value("served_count" . S)
    here_queued = value("queued_count" . S)
    here_full = value("full_count" . S)
    here_no_route = value("no_route_count" . S)
    here_no_level = value("no_level_count" . S)
    here_serving = value("serving_count" . S)
    here_idle = value("idle_count" . S)
    top = timeline_top(p)

    # The timeline, job 0 at the top, headed by its rule when there are several.
    if (panels > 1) {
        set label 2 sprintf("rule %s", value("rule" . S)) at screen 12.0 / width, \
            screen at(top - 14) left font ",14" tc rgb "black"
    }
    set tmargin at screen at(top)
    set bmargin at screen at(top + timeline_px)
    set yrange [ticks + 1:-0.6]
    set ytics autofreq scale 0 nomirror font label_font_spec
    set xlabel "tick" offset 0,0.5
    timeline = '$jobs using (NaN):1:ytic(4) notitle'
    if (here_served > 0) {
        timeline = timeline . ', $served' . S . ' using 5:(band - 0.4):(0):' . \
            '($1 + half - band + 0.4) ' . \
            sprintf('with vectors nohead lw %s dt solid lc rgb "%s" notitle', \
            dispatch_line_width, dispatch_line_colour)
    }
    if (here_serving > 0) {
        timeline = timeline . ', $serving' . S . ' using 1:(band) with points pt served_mark ' . \
            'ps dispatch_size lc rgb outline notitle'
    }
    if (here_idle > 0) {
        timeline = timeline . ', $idle' . S . ' using 1:(band) with points pt idle_mark ' . \
            'ps dispatch_size lw 1.5 lc rgb outline notitle'
    }
    if (here_served > 0) {
        timeline = timeline . ', $served' . S . ' using (($4+$5)/2):1:(bar_half($5-$4)):' . \
            '(half):(shade($2,$3)) with boxxyerror fs solid 1 border lc rgb outline lw 0.5 ' . \
            'lc rgb variable dt solid notitle, ' . \
            'for [h=1:words(hatchings)] $served' . S . ' using (hatching($2,$3) == h ? ' . \
            '($4+$5)/2 : NaN):1:(bar_half($5-$4)):(half) with boxxyerror fs transparent ' . \
            'pattern pattern(h) noborder lc rgb "white" notitle, ' . \
            '$served' . S . ' using (carries_marker($5-$4) ? ($4+$5)/2 : NaN):1:' . \
            '(class_marker($2)) with points pt variable ps marker_size lc rgb "white" notitle'
    }
    if (here_queued > 0) {
        timeline = timeline . ', $queued' . S . ' using (($4+run_end)/2):1:' . \
            '((run_end-$4)/2):(half):(shade($2,$3)) with boxxyerror fs solid 1 border ' . \
            'lc rgb outline lw 0.5 lc rgb variable dt solid notitle, ' . \
            'for [h=1:words(hatchings)] $queued' . S . ' using (hatching($2,$3) == h ? ' . \
            '($4+run_end)/2 : NaN):1:((run_end-$4)/2):(half) with boxxyerror fs transparent ' . \
            'pattern pattern(h) noborder lc rgb "white" notitle, ' . \
            '$queued' . S . ' using (run_end):1:(arrow_px / tick_px):(0) with vectors ' . \
            arrow_head . ' notitle, ' . \
            '$queued' . S . ' using (carries_marker(run_end-$4) ? ($4+run_end)/2 : NaN):1:' . \
            '(class_marker($2)) with points pt variable ps marker_size lc rgb "white" notitle'
    }
    if (here_full > 0) {
        timeline = timeline . ', $refused' . S . ' using 4:($5 == 1 ? $1 : NaN) with points ' . \
            'pt full_mark ps 1.3 lw 2.5 lc rgb outline dt solid notitle'
    }
    if (here_no_route > 0) {
        timeline = timeline . ', $refused' . S . ' using 4:($5 == 2 ? $1 : NaN) with points ' . \
            'pt no_route_mark ps 1.3 lw 2 lc rgb refusal_tone dt solid notitle'
    }
    if (here_no_level > 0) {
        timeline = timeline . ', $refused' . S . ' using 4:($5 == 3 ? $1 : NaN) with points ' . \
            'pt no_level_mark ps 1.4 lw 2 lc rgb outline dt solid notitle'
    }
    eval 'plot ' . timeline
    unset label 2

    # The queues, on the same ticks; each strip is 0 to strip_top jobs high, its bars the
    # length after each tick.
    set tmargin at screen at(top + timeline_px + gap_px)
    set bmargin at screen at(top + timeline_px + gap_px + strips_px)
    set yrange [-0.1:(queue_count > 0 ? queue_count : 1)]
    set xlabel sprintf("tick     (each strip: a queue's length, 0 to %d jobs, once the " . \
        "tick's offer and service are done)", strip_top) offset 0,0.5
    if (queue_count == 0) {
        set xlabel "tick" offset 0,0.5
        unset ytics
        set label 1 "no queue held a job after any tick" at graph 0.5, 0.6 center font ",12"
        plot 0 with lines lw 1 lc rgb "#BBBBBB" notitle
        unset label 1
    } else {
        tics = ""
        do for [q = 1:queue_count] {
            tics = tics . sprintf('%s"%s" %g', q == 1 ? "" : ", ", strip(q), base(q) + 0.4)
        }
        eval 'set ytics scale 0 nomirror font ",11" (' . tics . ')'
        strip_box = '$queues' . S . ' index (q-1) using (%s($2 > 0 ? ' . \
            '($1 + strip_end($1)) / 2 : NaN)):(base(q) + $2 * strip_scale / 2):' . \
            '((strip_end($1) - $1) / 2):($2 * strip_scale / 2) with boxxyerror '
        strips = 'for [q=1:queue_count] base(q) with lines lw 1 lc rgb "#BBBBBB" notitle, ' . \
            'for [q=1:queue_count] ' . sprintf(strip_box, '') . 'fs solid 1 noborder ' . \
            'lc rgb shade(strip_class(q), strip_level(q)) title "queue of " . strip(q), ' . \
            'for [q=1:queue_count] ' . \
            sprintf(strip_box, 'hatching(strip_class(q), strip_level(q)) == 0 ? NaN : ') . \
            'fs transparent pattern pattern(hatching(strip_class(q), strip_level(q)) + ' . \
            '(hatching(strip_class(q), strip_level(q)) == 0)) noborder lc rgb "white" notitle'
        if (capacity_shown) {
            strips = strips . ', for [q=1:queue_count] base(q) + capacity * strip_scale ' . \
                'with lines lw 1.5 dt (6,3) lc rgb outline notitle'
        }
        eval 'plot ' . strips
    }
}
unset multiplot

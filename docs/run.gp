# Draws the picture of a run, from the files that mlqlab writes into the current folder
# (constants.gp, jobs.dat, served.dat, queued.dat, refused.dat, serving.dat, queues.dat): above,
# one row per job from its offer to its service; below, the length of every queue that ever
# holds a job after each tick. The SVG goes to standard output.
#
# Every size and font is given, so that the same data give the same bytes. The picture grows in
# height with the number of jobs. The classes differ in hue, in lightness (so that they stay
# apart in greyscale) and in the dashes of their lines; what became of a job in shape: a bar, an
# arrow, a cross.
load 'constants.gp'

# Heights in pixels: the title and key, the timeline (one row a job), the gap with its tick
# labels, the queue panel, and the labels below it.
row = 19
top_px = 96
timeline_px = row * (ticks + 0.8)
gap_px = 70
panel_px = 170
bottom_px = 52
height = int(top_px + timeline_px + gap_px + panel_px + bottom_px)
at(px) = 1.0 - px / (1.0 * height)   # a height from the top, as a fraction of the screen

set encoding utf8
set terminal svg size 830,height fixed font "Arial,12" background "white" name "mlq_run"

# Dark blue, orange and a purple between them in lightness: three hues, three greys.
set linetype 1 lc rgb "#08306B" lw 2 pt 7 dt solid
set linetype 2 lc rgb "#E69F00" lw 2 pt 5 dt (6,3)
set linetype 3 lc rgb "#AA3377" lw 2 pt 9 dt (2,2)
set linetype 4 lc rgb "#888888" lw 2 pt 11 dt (8,2,2,2)

right_edge = ticks + 0.4  # where the arrows of the jobs still queued end
open_end = ticks - 0.4    # where their bars end
mark = 0.2                # half the width of a job served on the tick it came
half = 0.3                # half the height of a bar
outline = "#222222"
step = ticks <= 40 ? 1 : (ticks <= 100 ? 5 : 10)  # between labelled ticks
panel_top = capacity >= 0 && capacity <= longest + 4 ? capacity : longest

set multiplot title title font ",13"
set lmargin at screen 0.135
set rmargin at screen 0.975
set xrange [-0.7:right_edge]
set xtics 0, step, ticks - 1 scale 0.6, 0 nomirror font ",10"
set border 3 lc rgb outline

# The timeline, job 0 at the top.
set tmargin at screen at(top_px)
set bmargin at screen at(top_px + timeline_px)
set yrange [ticks + 0.2:-0.6]
set ytics scale 0 nomirror font ",11"
# The key in two rows, filled column by column: the classes above, the shapes below.
set key at screen 0.5, at(32) center top vertical maxrows 2 samplen 2.5 spacing 1.2 width 1 \
    font ",11"
set xlabel "tick     (\342\226\262 the dispatcher serves one job)" offset 0,0.5
plot 'serving.dat' using 1:(ticks - 0.5):(0):(-0.1 - ticks) with vectors nohead \
         lw 1 dt (2,4) lc rgb "#AAAAAA" notitle, \
     'serving.dat' using 1:(ticks - 0.15) with points pt 9 ps 0.9 lc rgb outline notitle, \
     'jobs.dat' using (NaN):1:ytic(3) notitle, \
     'served.dat' using (($3+$4)/2):1:(($4-$3)/2+($3==$4?mark:0)):(half):2 \
         with boxxyerror fs solid 1 border lc rgb outline lc variable dt solid notitle, \
     'queued.dat' using (($3+open_end)/2):1:((open_end-$3)/2):(half):2 \
         with boxxyerror fs solid 1 border lc rgb outline lc variable dt solid notitle, \
     'queued.dat' using (open_end):1:(right_edge-open_end):(0):2 \
         with vectors head filled size 0.4,25 lw 2.5 lc variable dt solid notitle, \
     'refused.dat' using 3:1:2 with points pt 2 ps 1.4 lw 2.5 lc variable dt solid notitle, \
     NaN with boxes fs solid 1 border lc rgb outline lt 1 dt solid title "class 1", \
     NaN with boxes fs empty border lc rgb outline lc rgb outline dt solid \
         title "from offer to service", \
     NaN with boxes fs solid 1 border lc rgb outline lt 2 dt solid title "class 2", \
     NaN with vectors head filled size 0.4,25 lw 2.5 dt solid lc rgb outline \
         title "still queued at the end", \
     NaN with boxes fs solid 1 border lc rgb outline lt 3 dt solid title "class 3", \
     NaN with points pt 2 ps 1.4 lw 2.5 lc rgb outline title "refused"

# The queues, on the same ticks.
set tmargin at screen at(top_px + timeline_px + gap_px)
set bmargin at screen at(top_px + timeline_px + gap_px + panel_px)
set yrange [0:panel_top + 1.5]
set ytics 0, (panel_top <= 8 ? 1 : ceil(panel_top / 8.0)), panel_top font ",11"
set ylabel "jobs queued" offset 1.5,0
set xlabel "tick     (each queue's length once the tick's offer and service are done)" \
    offset 0,0.5
set key at graph 0.5, 0.98 center top horizontal samplen 3 width 1 font ",11"
plot (capacity >= 0 && capacity <= panel_top ? capacity : NaN) with lines lw 7 \
         lc rgb "#DDDDDD" title "capacity", \
     for [q=1:words(queue_classes)] 'queues.dat' index (q-1) using 1:2 with steps \
         lt int(word(queue_classes, q)) title columnheader(2), \
     for [q=1:words(queue_classes)] 'queues.dat' index (q-1) using 1:2 with points \
         lt int(word(queue_classes, q)) ps 0.7 notitle
unset multiplot

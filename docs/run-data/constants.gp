# The run's sizes, and the class of each block of queues.dat.
ticks = 30
capacity = 4
longest = 4
title = "capacity 4, 3 levels, 30 ticks, a dispatch every 2 ticks, jobs 1,2,3"
queue_classes = "1 2 3"

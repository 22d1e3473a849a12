# The run's sizes, and the class of each block of queues.dat.
ticks = 30
capacity = 4
queue_classes = "1 2 3"

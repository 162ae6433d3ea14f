TITLE 'Recursive include'
DEFINITIONS
#INCLUDE 'ring_a.inc'
END

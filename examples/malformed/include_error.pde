TITLE 'Error in an include'
DEFINITIONS
#INCLUDE 'faulty_part.inc'
END

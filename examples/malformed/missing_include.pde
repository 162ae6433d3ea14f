TITLE 'Missing include'
DEFINITIONS
#INCLUDE 'absent.inc'
END

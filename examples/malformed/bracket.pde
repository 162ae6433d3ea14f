TITLE 'Brackets'
DEFINITIONS
  k = [2]
END

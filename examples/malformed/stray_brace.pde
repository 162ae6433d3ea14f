TITLE 'Stray brace'
DEFINITIONS
  a = 1 }
END

TITLE 'Exponent'
DEFINITIONS
  small = 1e -3
END

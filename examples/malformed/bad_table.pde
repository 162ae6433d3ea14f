TITLE 'A table whose coordinates run backwards'
DEFINITIONS
  k = TABLE('backwards.tbl')
END

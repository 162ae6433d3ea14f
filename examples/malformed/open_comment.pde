TITLE 'Open comment'
{ this comment
  never ends
END

TITLE 'Open string
END

TITLE 'Presets'
END

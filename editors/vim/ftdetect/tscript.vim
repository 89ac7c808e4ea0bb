au BufRead,BufNewFile *.tsc setfiletype tscript

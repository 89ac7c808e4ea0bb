" Vim takes *.tsc for another language by default: this one wins.
au BufRead,BufNewFile *.tsc set filetype=tscript

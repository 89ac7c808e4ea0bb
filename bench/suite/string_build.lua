-- String building by appending one character at a time.
local N = 80000 -- callgrind: 10000
local s = ''
for _ = 1, N do
  s = s .. 'x'
end
print(#s + (string.find(s .. 'y', 'xy', 1, true) or 0))

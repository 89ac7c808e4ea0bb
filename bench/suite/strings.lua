-- string.format and the string functions #, string.find and string.sub on short texts.
local N = 500000 -- callgrind: 30000
local format, find, sub = string.format, string.find, string.sub
local total = 0
for i = 1, N do
  local s = format('%d-%s:%5.2f', i, 'item', i / 8)
  total = total + #s + find(s, '-', 1, true) + find(s, ':', 1, true) + #sub(s, 2, 5)
end
print(total)

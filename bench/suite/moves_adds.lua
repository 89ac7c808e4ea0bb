-- A loop of moves and additions: a swap through a temporary and a sum.
local N = 40000000 -- callgrind: 1000000
local a, b, s = 1, 2, 0
for i = 1, N do
  local t = a
  a = b
  b = t
  s = s + a - b + 1
end
print(s + a * 10 + b)

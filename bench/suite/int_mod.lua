-- An integer loop with MOD.
local N = 50000000 -- callgrind: 1000000
local s = 0
for i = 1, N do
  s = s + i % 7
end
print(s)

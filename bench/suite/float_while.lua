-- Float arithmetic in a while loop whose condition joins two comparisons with and.
local N = 12000000 -- callgrind: 300000
local x = 0.0
local acc = 0.0
local k = 0
while k < N and acc < 1.0e300 do
  x = x + 0.5
  acc = acc + x * 0.25 / (x + 1.0) - 0.125
  k = k + 1
end
print(math.floor(acc * 1000.0))

-- Float arithmetic in nested for loops: integers and floats mixed.
local N = 7000 -- callgrind: 400
local acc = 0.0
for i = 1, N do
  for j = 1, N do
    acc = acc + i * 0.5 - j * 0.25
  end
end
print(math.floor(acc / 1000.0))

-- Nested loops with if/elseif chains and comparisons.
local N = 4000 -- callgrind: 300
local c = 0
for i = 1, N do
  for j = 1, N do
    if i < j then
      c = c + 1
    elseif i == j then
      c = c + 3
    elseif j >= i - 10 then
      c = c - 2
    else
      c = c - 1
    end
  end
end
print(c)

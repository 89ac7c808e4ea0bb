-- Array reads and writes: the sieve of Eratosthenes, run R times.
local N = 1000000 -- callgrind: 50000
local R = 7
local flags = {}
local total = 0
for _ = 1, R do
  for i = 2, N do
    flags[i] = true
  end
  local count = 0
  for i = 2, N do
    if flags[i] then
      count = count + 1
      for j = i * i, N, i do
        flags[j] = false
      end
    end
  end
  total = total + count
end
print(total)

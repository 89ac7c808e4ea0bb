-- Array reads and writes: a shell sort of pseudo-random numbers, then a checksum of the order.
local N = 250000 -- callgrind: 10000
local a = {}
local x = 12345
for i = 1, N do
  x = (x * 1309 + 13849) % 65536
  a[i] = x
end
local gap = 1
while gap < N // 3 do
  gap = gap * 3 + 1
end
while gap >= 1 do
  for i = gap + 1, N do
    local v = a[i]
    local j = i
    while j > gap and a[j - gap] > v do
      a[j] = a[j - gap]
      j = j - gap
    end
    a[j] = v
  end
  gap = gap // 3
end
local sum = 0
for i = 1, N do
  sum = (sum * 31 + a[i]) % 1000003
end
print(sum)

# Independent slice names of a component file, from the format's rules
# alone: zlib.crc32, deletion marks fed as blanks in table data slices.
import struct, sys, zlib

path, name = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
if name.endswith('.d'):
    count, header, record = struct.unpack_from('<IHH', data, 4)
    table = True
else:
    next_free, block = struct.unpack_from('>I2xH', data, 0)
    header, record = 512, block
    count = next_free - 512 // block
    table = False
records = -(-2097152 // record)
base = -(-records // 4096) * 4096
def form(first, end, crc):
    return '%s_%04X_%08X_%08X_V_%08X' % (name, base // 4096, first, end, crc)
print(form(0, 0, zlib.crc32(data[:header])))
first = 0
while first < count:
    end = min(first + base, count)
    crc = 0
    for r in range(first, end):
        rec = data[header + r * record: header + (r + 1) * record]
        if table:
            rec = b' ' + rec[1:]
        crc = zlib.crc32(rec, crc)
    print(form(first, end, crc))
    first = end

"""A binary glTF read without any glTF library, for the export tests' scripts: its JSON and
its accessors' floats."""
import json
import struct


def read_glb(path):
    """Returns the file's JSON and floats(ACCESSOR): that accessor's values as tuples of its
    width (1 for SCALAR, 3 for VEC3, 4 for VEC4)."""
    data = open(path, 'rb').read()
    magic, _, _ = struct.unpack_from('<4sII', data, 0)
    assert magic == b'glTF', 'not a binary glTF'
    length, _ = struct.unpack_from('<I4s', data, 12)
    gltf = json.loads(data[20:20 + length])
    offset = 20 + length
    binary = data[offset + 8:offset + 8 + struct.unpack_from('<I', data, offset)[0]]

    def floats(accessor_index):
        a = gltf['accessors'][accessor_index]
        assert a['componentType'] == 5126, 'not floats'
        view = gltf['bufferViews'][a['bufferView']]
        width = {'SCALAR': 1, 'VEC3': 3, 'VEC4': 4}[a['type']]
        start = view.get('byteOffset', 0) + a.get('byteOffset', 0)
        values = struct.unpack_from('<%df' % (a['count'] * width), binary, start)
        return [values[i:i + width] for i in range(0, len(values), width)]

    return gltf, floats

"""Anti-aliased shapes for the scripts that draw the deliverables' pictures: a shape is a test
inside(x, y) on the picture's plane, and render() paints layers of shapes by sampling each pixel
SAMPLES x SAMPLES times, giving RGBA pixels with straight alpha.

A drawing script beside a deliverable's pictures imports it with its folder put on the path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
    from supersample import circle, polygon, render
"""

SAMPLES = 4


def render(width, height, layers):
    """layers: (inside(x, y) -> bool, colour or colour(x, y), alpha 0..1), painted in order."""
    pixels = []
    step = 1.0 / SAMPLES
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0.0
            for inside, colour, alpha in layers:
                hits = 0
                for j in range(SAMPLES):
                    for i in range(SAMPLES):
                        if inside(x + (i + 0.5) * step, y + (j + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                k = alpha * hits / (SAMPLES * SAMPLES)
                out = k + a * (1 - k)
                if out > 0:
                    r = (c[0] * k + r * a * (1 - k)) / out
                    g = (c[1] * k + g * a * (1 - k)) / out
                    b = (c[2] * k + b * a * (1 - k)) / out
                a = out
            pixels.append((round(r), round(g), round(b), round(a * 255)))
    return pixels


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    """Inside by the even-odd rule; points in order, the last joined back to the first."""
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside

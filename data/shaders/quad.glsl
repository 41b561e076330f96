// The full-screen quad of the reflection capture: pass 0 copies "_MainTex" into a cube face,
// pass 1 does the same for the blurred copy (its texture coordinates are inset by the caller).
#pragma passes 2
#pragma ztest always
#pragma zwrite off
#pragma cull off
#pragma property _MainTex texture black

uniform mat4 dw_Model, dw_View, dw_Proj;

#pragma include quad_vertex

#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
#endif

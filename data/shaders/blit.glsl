// A plain copy of "_MainTex" (the default pass of a blit).
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1

uniform mat4 dw_Model, dw_View, dw_Proj;

#pragma include quad_vertex

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
#endif
